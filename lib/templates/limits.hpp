// Every limit of the template engine in one place: no template and no data can exhaust
// the stack, run for ever or grow the output without bound.
#pragma once

#include <cstddef>

namespace tmpl::limits {

// Largest template file read from disk.
inline constexpr std::size_t kFileBytes = 4 * 1024 * 1024;
// Nesting of if/range/with/block bodies and parenthesised pipelines inside one template.
inline constexpr int kParseDepth = 64;
// Nested bodies plus template calls while a set is analysed or executed; bounds the
// recursion of both, so a template that calls itself stops with an error.
inline constexpr int kCallDepth = 256;
// Arguments of one function call (the piped value included).
inline constexpr std::size_t kArguments = 32;
// Variables alive at once inside one template.
inline constexpr std::size_t kVariables = 1024;
// Template nodes executed by one execution; stops templates whose calls fan out
// exponentially before they run for ever.
inline constexpr std::size_t kSteps = 5'000'000;
// Largest page one execution may write.
inline constexpr std::size_t kOutputBytes = 64 * 1024 * 1024;
// Largest text that print or printf may build.
inline constexpr std::size_t kTextBytes = 16 * 1024 * 1024;
// Analysed (template, context) pairs of one set.
inline constexpr std::size_t kInstances = 4096;
// Nodes visited while analysing one set (loops are analysed more than once).
inline constexpr std::size_t kAnalysisSteps = 1'000'000;
// Largest N of printf's %.Nf.
inline constexpr int kPrintfPrecision = 64;

}  // namespace tmpl::limits
