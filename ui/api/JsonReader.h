#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace tovik {

// Reads one JSON text (RFC 8259) into a nlohmann::json, with the library's reading of numbers
// (non-negative integers unsigned, negative ones signed, the rest double) and of repeated keys
// (the last wins). Every incoming event and every service answer passes through here, so this is a
// lean recursive reader rather than the library's general parser, several times faster in the
// WebAssembly build, and its depth limit keeps a hostile answer from exhausting the stack.
// None for anything that is not exactly one valid JSON text, including broken UTF-8, lone
// surrogate escapes and nesting deeper than maxDepth.
std::optional<nlohmann::json> readJson(std::string_view text);

// As readJson, into `out`, whose previous value lends its room: strings keep their buffers,
// members found again keep their nodes, arrays their items. A stream of texts of one shape (the
// realtime events) is then read without allocating. The result never depends on what `out` held;
// on false it holds an unspecified value.
bool readJsonInto(std::string_view text, nlohmann::json& out);

inline constexpr int maxJsonDepth = 256;

}
