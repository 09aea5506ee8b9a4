#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tellaro {

// A JSON value as JsonReader reads it. Strings are UTF-8; an object keeps
// its members in the order read.
struct JsonValue
{
    enum class Type
    {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object,
    };

    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> items; // Array
    std::vector<std::pair<std::string, JsonValue>> members; // Object

    bool IsObject() const { return type == Type::Object; }

    // The object member named key (the first, should the peer repeat it);
    // nullptr when there is none or this is not an object.
    const JsonValue* Find(std::string_view key) const
    {
        for (const auto& [name, value] : members)
            if (name == key)
                return &value;
        return nullptr;
    }
};

} // namespace tellaro
