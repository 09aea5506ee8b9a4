#pragma once

#include "core/FilePrimitives.h"

// The primitives of the file layer as this platform gives them: each one is
// defined once, in core/PosixFilePrimitives.cpp or core/Win32FilePrimitives.cpp,
// and SystemFilePrimitives (core/FilePrimitives.cpp) makes the table of them.
// What each does is said at its place in FilePrimitives.
namespace tellaro::platform {

FileHandle Open(const std::string& path, OpenFor how, int& code);
FileHandle Create(const std::string& path, const std::string& like, int& code);
std::size_t ReadAt(FileHandle file, bool sequential, char* buffer, std::size_t size, std::uint64_t offset);
void WriteAll(FileHandle file, const char* data, std::size_t size);
std::optional<std::uint64_t> CopyRange(
    FileHandle from, FileHandle to, std::uint64_t offset, std::uint64_t size);
void Truncate(FileHandle file, std::uint64_t size);
void Flush(FileHandle file);
int Close(FileHandle file);
void Replace(const std::string& from, const std::string& to);
bool Link(const std::string& existing, const std::string& name);
void Remove(const std::string& path);
LockResult TryLock(FileHandle file, bool exclusive);
void Unlock(FileHandle file);
std::vector<std::string> ListFolder(const std::string& folder);
bool Identify(FileHandle file, FileIdentity& identity, int& code);
bool IdentifyPath(const std::string& path, FileIdentity& identity, int& code);
bool IdentifyName(const std::string& path, FileIdentity& identity, int& code);
void SyncFolder(const std::string& folder);
void MakeFolder(const std::string& folder);

} // namespace tellaro::platform
