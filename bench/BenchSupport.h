#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace tellaro::bench {

// The prepared inputs (bench/run.sh makes them):
//   <data>/big/    a program folder with the 100,000-record phone book
//   <data>/small/  a program folder with the 200-entry phone book
//   <data>/Log.txt the 50 MB call log
// Work folders the benchmarks make for themselves also go under <data>.
const std::string& DataFolder();
void SetDataFolder(const std::string& folder);

// A folder path under the data folder, ending with a separator.
std::string Folder(const std::string& name);

// How the pxlib floor gives pxlib the file.
enum class PxlibSource
{
    File, // fopen'ed: pxlib's own way, a seek and a read per record
    Memory, // read whole first, then fmemopen: the tightest pxlib-alone read
};

// The floor of the big book and scrolling figures: reads every record of a
// Paradox file with pxlib alone. Returns the number of records read.
int ReadAllRecordsWithPxlib(const std::string& path, PxlibSource source);

// The floor of the long log figure: what "cp from to" does, then an fsync of
// the copy. Returns the bytes copied.
std::size_t CopyAndSync(const std::string& from, const std::string& to);

// Read system calls of this process so far (/proc/self/io syscr).
long long ReadSyscalls();

inline double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

} // namespace tellaro::bench
