// The tariff figures, in process: the zone and rate of one number in a tariff
// of 100,000 prefixes (the price before Dial looks them up), the same with a
// three-minute call priced, and a 1,000-hour call in one-second blocks.
//
//   bench_tariff --tariff=FILE [Google Benchmark flags]
//
// FILE is the tariff bench/make_inputs.sh makes ("tariff"); bench/run.sh
// passes it with the repetitions.

#include "core/LocalTime.h"
#include "core/SystemTimeZone.h"
#include "core/TariffReader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tellaro;

std::string g_tariffPath;

const Tariff& BigTariff()
{
    static const std::optional<Tariff> tariff = [] {
        TariffReading reading = TariffReader::ReadFile(g_tariffPath, "rates.tariff");
        if (!reading.Loaded) {
            std::fprintf(stderr, "%s does not load: %s\n", g_tariffPath.c_str(),
                reading.Errors.empty() ? "?" : reading.Errors.front().Text.c_str());
            std::exit(1);
        }
        return std::move(reading.Loaded);
    }();
    return *tariff;
}

// Numbers of the deck's zones (zone Z's prefixes are +ZZZZZ, ZZZZZ = 10000 +
// Z, and below it +ZZZZZ0 to +ZZZZZ7, make_inputs.sh), with more digits after
// them, and numbers of the default zone.
std::vector<std::string> Numbers()
{
    std::vector<std::string> numbers;
    for (int i = 0; i < 4096; ++i) {
        char number[32];
        if (i % 8 == 7)
            std::snprintf(number, sizeof number, "0%03d %07d", 100 + i % 900, i * 7919 % 10000000);
        else
            std::snprintf(
                number, sizeof number, "+%d%d %06d", 10000 + i * 37 % 20000, i % 9, i * 7919 % 1000000);
        numbers.emplace_back(number);
    }
    return numbers;
}

const LocalDateTime Wednesday { 2027, 1, 6, 17, 30, 0, 0, 60 };

void Tariff_ZoneAndRate(benchmark::State& state)
{
    const Tariff& tariff = BigTariff();
    const std::vector<std::string> numbers = Numbers();
    const SystemTimeZone zone;
    // The preview's moment: now, in local time, a weekday.
    const std::int64_t local = LocalSeconds(Wednesday);
    const int second = static_cast<int>(local % 86400);
    std::size_t i = 0;
    for (auto _ : state) {
        const Tariff::ZoneMatch match = tariff.ZoneOf(numbers[i++ & 4095], false);
        const TariffRow& row = tariff.RowAt(match.Zone, static_cast<int>(Weekday::Wed), second, 0);
        benchmark::DoNotOptimize(row.Rate);
    }
}

void Tariff_QuoteWithThreeMinutes(benchmark::State& state)
{
    const Tariff& tariff = BigTariff();
    const std::vector<std::string> numbers = Numbers();
    const SystemTimeZone zone;
    std::size_t i = 0;
    for (auto _ : state) {
        const TariffQuote quote = tariff.Quote(numbers[i++ & 4095], Wednesday, {}, zone);
        benchmark::DoNotOptimize(quote.ThreeMinutes.Rounded);
    }
}

// The default zone of the deck has day, evening and weekend bands and
// holidays; 1/1 blocks: a thousand hours are 3,600,000 blocks.
void Tariff_ThousandHourCall(benchmark::State& state)
{
    const Tariff& tariff = BigTariff();
    const SystemTimeZone zone;
    std::size_t groups = 0;
    for (auto _ : state) {
        const TariffPrice price = tariff.Price("0301234567", Wednesday, 3600000, {}, zone);
        groups = price.Groups.size();
        benchmark::DoNotOptimize(price.Rounded);
    }
    // The band boundaries the call crosses: each group begins at one.
    state.counters["boundaries"] = static_cast<double>(groups);
}

} // namespace

BENCHMARK(Tariff_ZoneAndRate)->Unit(benchmark::kNanosecond);
BENCHMARK(Tariff_QuoteWithThreeMinutes)->Unit(benchmark::kNanosecond);
BENCHMARK(Tariff_ThousandHourCall)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--tariff=", 9) == 0)
            g_tariffPath = argv[i] + 9;
        else
            args.push_back(argv[i]);
    }
    if (g_tariffPath.empty()) {
        std::fprintf(stderr, "usage: %s --tariff=FILE [benchmark flags]\n", argv[0]);
        return 2;
    }
    BigTariff();
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
