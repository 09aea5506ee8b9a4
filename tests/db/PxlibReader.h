#pragma once

#include "db/ParadoxFormat.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <paradox.h>
}

// pxlib, the reference reader the table tests hold Tellaro's files to (the
// program itself does not use it). pxlib is handed a file's bytes from
// memory: it seeks and reads once per record and walks the block chain from
// the first block for every record of an index, which from a real file
// takes minutes on large tables.
namespace tellaro::test {

class PxlibFile
{
public:
    explicit PxlibFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        m_doc = PX_new3(&PxlibFile::OnError, nullptr, nullptr, nullptr, this);
        if (!m_bytes.empty())
            m_file = ::fmemopen(m_bytes.data(), m_bytes.size(), "rb");
        m_open = m_doc != nullptr && m_file != nullptr && PX_open_fp(m_doc, m_file) == 0;
    }
    ~PxlibFile()
    {
        if (m_doc != nullptr) {
            if (m_doc->px_data != nullptr && m_indexRead) {
                const auto* entries = static_cast<const pxpindex_t*>(m_doc->px_data);
                for (int i = 0; i < m_doc->px_datalen; ++i)
                    m_doc->free(m_doc, entries[i].data); // pxlib leaves the keys it read
            }
            if (m_open)
                PX_close(m_doc);
            PX_delete(m_doc);
        }
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    PxlibFile(const PxlibFile&) = delete;
    PxlibFile& operator=(const PxlibFile&) = delete;

    bool IsOpen() const { return m_open; }
    pxdoc_t* Doc() const { return m_doc; }
    // pxlib's messages, warnings included.
    const std::vector<std::string>& Messages() const { return m_messages; }

    // Every record as PX_get_record gives it (raw bytes).
    std::vector<std::string> Records() const
    {
        std::vector<std::string> records;
        if (!m_open)
            return records;
        std::string buffer(static_cast<std::size_t>(PX_get_recordsize(m_doc)), '\0');
        for (int i = 0; i < PX_get_num_records(m_doc); ++i)
            if (PX_get_record(m_doc, i, buffer.data()) != nullptr)
                records.push_back(buffer);
        return records;
    }

    // A data file's blocks along its chain as pxlib sees them when it opens
    // the file: the block numbers and record counts, with the key (the
    // first keyBytes bytes) of each block's first record.
    std::vector<db::paradox::IndexLeaf> DataBlocks(std::size_t keyBytes) const
    {
        std::vector<db::paradox::IndexLeaf> blocks;
        if (!m_open || m_doc->px_indexdata == nullptr)
            return blocks;
        const auto* chain = static_cast<const pxpindex_t*>(m_doc->px_indexdata);
        std::string record(static_cast<std::size_t>(PX_get_recordsize(m_doc)), '\0');
        int first = 0;
        for (int i = 0; i < m_doc->px_indexdatalen; ++i) {
            std::string key;
            if (chain[i].numrecords > 0 && PX_get_record(m_doc, first, record.data()) != nullptr)
                key = record.substr(0, keyBytes);
            blocks.push_back({ key, chain[i].blocknumber, chain[i].numrecords });
            first += chain[i].numrecords;
        }
        return blocks;
    }

    // A primary index read with PX_read_primary_index and walked from its
    // root through the entries pxlib read (pxlib's own labelling of levels
    // only knows two): its lowest level in order. `problem` says what is
    // wrong when the tree does not hold together: an entry that leads to a
    // block no entry lives in, a block reached twice, an upper entry whose
    // count is not the sum below it (counted up to 65535), a level count
    // that does not match the tree.
    struct IndexTree
    {
        std::vector<db::paradox::IndexLeaf> leaves;
        int levels = 0;
        std::string problem;
    };
    IndexTree ReadIndex()
    {
        IndexTree tree;
        if (!m_open) {
            tree.problem = "pxlib cannot open the index";
            return tree;
        }
        if (PX_read_primary_index(m_doc) < 0) {
            tree.problem = "pxlib cannot read the index";
            return tree;
        }
        m_indexRead = true;
        const auto* entries = static_cast<const pxpindex_t*>(m_doc->px_data);
        const std::size_t keyBytes = static_cast<std::size_t>(m_doc->px_head->px_recordsize) - 6;
        std::map<int, std::vector<const pxpindex_t*>> byBlock;
        for (int i = 0; i < m_doc->px_datalen; ++i)
            byBlock[entries[i].myblocknumber].push_back(&entries[i]);
        tree.levels = m_doc->px_head->px_numindexlevels;
        const int root = m_doc->px_head->px_indexroot;
        if (m_doc->px_datalen == 0)
            return tree;
        std::set<int> seen;
        Walk(root, tree.levels, keyBytes, byBlock, seen, tree);
        if (tree.problem.empty() && seen.size() != byBlock.size())
            tree.problem = "blocks outside the tree hold entries";
        return tree;
    }

private:
    static void OnError(pxdoc_t*, int, const char* message, void* data)
    {
        if (data != nullptr && message != nullptr)
            static_cast<PxlibFile*>(data)->m_messages.push_back(message);
    }

    // pxlib gives index numbers as signed shorts: a block number or count
    // above 32767 comes back negative.
    static int Unsigned16(int value) { return value & 0xFFFF; }

    long long Walk(int block, int level, std::size_t keyBytes,
        const std::map<int, std::vector<const pxpindex_t*>>& byBlock, std::set<int>& seen, IndexTree& tree)
    {
        const auto it = byBlock.find(block);
        if (it == byBlock.end() || !seen.insert(block).second) {
            if (tree.problem.empty())
                tree.problem = "index block " + std::to_string(block) + " is missing or reached twice";
            return 0;
        }
        long long total = 0;
        for (const pxpindex_t* e : it->second) {
            const int child = Unsigned16(e->blocknumber);
            const int count = Unsigned16(e->numrecords);
            if (level <= 1) {
                tree.leaves.push_back({ std::string(e->data, keyBytes), child, count });
                total += count;
                continue;
            }
            const long long below = Walk(child, level - 1, keyBytes, byBlock, seen, tree);
            if (count != std::min<long long>(below, 0xFFFF) && tree.problem.empty())
                tree.problem = "an entry of index block " + std::to_string(block) + " counts "
                    + std::to_string(count) + " records, the blocks below it hold " + std::to_string(below);
            total += below;
        }
        return total;
    }

    std::string m_bytes;
    std::FILE* m_file = nullptr;
    pxdoc_t* m_doc = nullptr;
    bool m_open = false;
    bool m_indexRead = false;
    std::vector<std::string> m_messages;
};

} // namespace tellaro::test
