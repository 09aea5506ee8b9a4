#include "core/CallLogText.h"

#include "core/LineEndNormaliser.h"
#include "core/LineEndScan.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tellaro {

namespace {

// A large text is filled page by page: with 4 KiB pages every page costs a
// fault of its own (a 50 MB log: 12,800 faults, some hundreds of
// milliseconds on a virtual machine). Asking for huge pages first makes that
// a few dozen.
void AdviseHugePages(std::string& text)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = 2u << 20;
    if (text.capacity() < 2 * huge)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
    const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = (begin + text.capacity()) & ~(huge - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)text;
#endif
}

} // namespace

std::string ReadAll(const HeldFile& file)
{
    std::string content;
    content.reserve(static_cast<std::size_t>(file.Size()) + 4096);
    AdviseHugePages(content);
    file.Read([&content](std::string_view piece) { content.append(piece); });
    return content;
}

bool LoadingChangesNothing(std::string_view bytes)
{
    LineEndScan scan;
    scan.Add(bytes);
    return scan.Unchanged();
}

AnsiString NormaliseLineEnds(std::string_view bytes, bool zeroEndsText)
{
    AnsiString text;
    text.reserve(bytes.size());
    LineEndNormaliser(
        zeroEndsText ? LineEndNormaliser::ZeroByte::EndsText : LineEndNormaliser::ZeroByte::LeftOut)
        .Add(bytes, text);
    return text;
}

AnsiString LoadedText(std::string bytes)
{
    return LoadingChangesNothing(bytes) ? std::move(bytes) : NormaliseLineEnds(bytes, true);
}

bool EndsWithLineEnd(const AnsiString& text)
{
    return text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
}

void AppendLine(AnsiString& text, std::string_view raw, bool afterLineEnd)
{
    const AnsiString line = NormaliseLineEnds(raw, false);
    if (afterLineEnd) {
        text.append(line);
        text += "\r\n";
    } else {
        text += "\r\n";
        text.append(line);
    }
}

} // namespace tellaro
