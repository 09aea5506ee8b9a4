#pragma once

namespace tellaro {

// Long double arithmetic on x86 runs on the x87 unit, whose control word
// decides how many significand bits each result keeps. Programs start with 64
// (Linux, and mingw-w64 on Windows: control word 0x37F), but a host process
// or a library may have lowered it (to 53 bits, as some graphics and
// database libraries on Windows do), which would change the last bits of a
// result. While an ExtendedPrecision lives, results keep 64 bits; the
// control word that was set before comes back when it goes. Elsewhere (no
// x87 unit) it does nothing.
class ExtendedPrecision
{
public:
    ExtendedPrecision()
        : m_saved(ControlWord())
    {
        SetControlWord(static_cast<unsigned short>((m_saved & ~PrecisionMask) | Precision64));
    }
    ~ExtendedPrecision() { SetControlWord(m_saved); }
    ExtendedPrecision(const ExtendedPrecision&) = delete;
    ExtendedPrecision& operator=(const ExtendedPrecision&) = delete;

    // The significand bits the x87 unit keeps now: 24, 53 or 64 (64 where
    // there is no x87 unit).
    static int SignificandBits()
    {
        switch (ControlWord() & PrecisionMask) {
        case Precision24:
            return 24;
        case Precision53:
            return 53;
        default:
            return 64;
        }
    }

    // Sets the significand bits the x87 unit keeps (24, 53 or 64), as a
    // library that changes them does. For tests.
    static void SetSignificandBits(int bits)
    {
        const unsigned short precision = bits == 24 ? Precision24 : bits == 53 ? Precision53 : Precision64;
        SetControlWord(static_cast<unsigned short>((ControlWord() & ~PrecisionMask) | precision));
    }

private:
    static constexpr unsigned short PrecisionMask = 0x300;
    static constexpr unsigned short Precision24 = 0x000;
    static constexpr unsigned short Precision53 = 0x200;
    static constexpr unsigned short Precision64 = 0x300;

    static unsigned short ControlWord()
    {
        unsigned short word = Precision64;
#if defined(__i386__) || defined(__x86_64__)
        __asm__ __volatile__("fnstcw %0" : "=m"(word));
#endif
        return word;
    }
    static void SetControlWord(unsigned short word)
    {
#if defined(__i386__) || defined(__x86_64__)
        __asm__ __volatile__("fldcw %0" : : "m"(word));
#else
        (void)word;
#endif
    }

    unsigned short m_saved;
};

} // namespace tellaro
