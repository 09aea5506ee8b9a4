#include "core/TemporaryFileNames.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace tellaro {

namespace {

constexpr char TemporaryMark[] = ".tmp-";
constexpr std::size_t RandomLength = 6;
constexpr char Letters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

} // namespace

std::string TemporaryNameFor(const std::string& target)
{
    static thread_local std::mt19937_64 generator { std::random_device {}() };
    std::string name = target + TemporaryMark;
    for (std::size_t i = 0; i < RandomLength; ++i)
        name += Letters[generator() % (sizeof Letters - 1)];
    return name;
}

bool IsTemporaryNameOf(const std::string& name, const std::string& targetName)
{
    const std::size_t prefix = targetName.size() + sizeof TemporaryMark - 1;
    if (name.size() != prefix + RandomLength || name.compare(0, targetName.size(), targetName) != 0
        || name.compare(targetName.size(), sizeof TemporaryMark - 1, TemporaryMark) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix), name.end(),
        [](char c) { return std::strchr(Letters, c) != nullptr && c != '\0'; });
}

} // namespace tellaro
