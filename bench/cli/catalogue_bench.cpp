// What a message of the catalogue costs a program without Qt: choosing the language from
// the environment, and looking a message up and filling it in, as the quick read path does
// once for each failure it prints.
#include <benchmark/benchmark.h>

#include "lang/catalogue.h"
#include "lang/error_kinds.h"
#include "lang/language.h"

namespace tarvelon {
namespace {

void BM_LanguageFromEnvironment(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(LanguageFromEnvironment());
}
BENCHMARK(BM_LanguageFromEnvironment);

void BM_FailureMessage(benchmark::State& state) {
    const Language language = state.range(0) ? Language::English : Language::Chinese;
    for (auto _ : state) {
        const std::string reason = ErrorKindText(ErrorKind::NoSymbol, language);
        std::string message =
            FormatMessage(Tr(MessageKey{"read", "cannot read %1: %2"}, language),
                          {"'blank.png'", reason});
        benchmark::DoNotOptimize(message);
    }
}
BENCHMARK(BM_FailureMessage)->Arg(0)->Arg(1);

}  // namespace
}  // namespace tarvelon

BENCHMARK_MAIN();
