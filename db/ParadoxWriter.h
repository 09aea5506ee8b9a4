#pragma once

#include "db/ParadoxFormat.h"

#include <string>
#include <string_view>
#include <vector>

// Writing the Paradox layout (ParadoxFormat.h reads and checks it): the header
// of a new data file, and a primary index of as many levels as its entries
// need. What is written here passes CheckDataFile, CheckIndexFile and
// ReadIndexLeaves, and pxlib's reader reads it.
namespace tellaro::db::paradox {

// Throws the TableError of a new table that cannot be made: "Cannot make a
// new table: <reason>".
[[noreturn]] void CannotMakeTable(const std::string& reason);

// The header of a new, empty Paradox 7 data file holding `fields` (each
// name in the table's code page, at most MaxFieldNameLength bytes), keyed on
// the first keyFields of them (0: a table without key). nameArea is what
// the header's table-name area holds: the table's name, ended by NUL, and
// whatever the caller keeps after it (at most 261 bytes in all). Blocks of
// blockKilobytes, text in codePage, keys in byte order (sort order "ascii").
// Throws TableError when a field or the name does not fit.
std::string NewDataFileHeader(const std::vector<FieldDesc>& fields, int keyFields, std::string_view nameArea,
    int blockKilobytes, int codePage);

// The primary index (.PX) of a keyed data file. dataHeader is the data file's
// header as CheckDataFile returned it, with the raw header bytes it came
// from (its version, sort order, block size, table name and key fields are
// taken from them); blocks are the data file's blocks in key order, each
// with its first key, its block number and its record count.
//
// The index is a tree of index blocks of the data file's block size up to
// 2K (1K for a table of 1K blocks, as Paradox writes it; 2K for larger ones,
// as Tellaro always wrote them; the data file's when a key is too long for
// two entries in 2K), each filled in key order: the lowest level holds one entry per data block, each
// level above one entry per block below it (its first key, its block and the
// records under it, counted up to 65535: the file has 16 bits for them), up
// to a root of one block. The root is block 1 and the levels follow it from
// the top down; all blocks form one chain in that order, as pxlib writes and
// reads an index of up to two levels.
//
// Throws TableError when the key is too long for the block size (an index
// block must hold two entries once there is more than one data block) or the
// index would need more blocks than a file can number.
std::string PrimaryIndexFile(
    const Header& dataHeader, std::string_view dataHeaderBytes, const std::vector<IndexLeaf>& blocks);

} // namespace tellaro::db::paradox
