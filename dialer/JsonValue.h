#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tellaro {

struct JsonMember;

// A JSON value as JsonReader reads it. Strings are UTF-8.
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
    std::vector<JsonMember> members; // Object, in the order read

    bool IsObject() const { return type == Type::Object; }

    // The object member named key (the first, should the peer repeat it);
    // nullptr when there is none or this is not an object.
    const JsonValue* Find(std::string_view key) const;
};

struct JsonMember
{
    std::string name;
    JsonValue value;
};

inline const JsonValue* JsonValue::Find(std::string_view key) const
{
    for (const JsonMember& member : members)
        if (member.name == key)
            return &member.value;
    return nullptr;
}

} // namespace tellaro
