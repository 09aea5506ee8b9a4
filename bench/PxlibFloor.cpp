// The floor of the big book figure: pxlib alone reading every record of the
// file, as the smallest program that reads the table would. pxlib seeks and
// reads for each record: through a plain FILE that is a refill of the stdio
// buffer per record, so the tighter floor hands pxlib the file read into
// memory first (one read of the whole file, then fmemopen).
#include "bench/BenchSupport.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

extern "C" {
#include <paradox.h>
}

namespace tellaro::bench {

int ReadAllRecordsWithPxlib(const std::string& path, PxlibSource source)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw std::runtime_error("cannot open " + path);
    std::vector<char> bytes;
    if (source == PxlibSource::Memory) {
        char chunk[1 << 16];
        std::size_t n;
        std::fseek(file, 0, SEEK_END);
        bytes.reserve(static_cast<std::size_t>(std::ftell(file)));
        std::rewind(file);
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(file);
        file = ::fmemopen(bytes.data(), bytes.size(), "rb");
        if (!file)
            throw std::runtime_error("cannot read " + path);
    }
    pxdoc_t* doc = PX_new();
    if (!doc || PX_open_fp(doc, file) < 0) {
        if (doc)
            PX_delete(doc);
        std::fclose(file);
        throw std::runtime_error("pxlib cannot open " + path);
    }
    const int records = PX_get_num_records(doc);
    std::vector<char> buffer(static_cast<std::size_t>(PX_get_recordsize(doc)));
    int read = 0;
    for (int i = 0; i < records; ++i)
        if (PX_get_record(doc, i, buffer.data()) != nullptr)
            ++read;
    PX_close(doc);
    PX_delete(doc);
    std::fclose(file);
    return read;
}

} // namespace tellaro::bench
