// The fuzz harness: one input holds a model file and a short sequence of
// window operations (recalls, view buttons, loads, file choices) and of
// changes to the file between them. The harness runs the sequence on two
// viewers, one loading with the fast walk and one with the step-by-step walk,
// and checks after every operation what must always hold: nothing out of
// range, a refused operation changing nothing, the model file never written,
// and both viewers showing the same while the file is as they loaded it.
// Last, quilmo-cli replay runs the same window operations on the file as it
// ends up, and every line it prints must be JSON with exactly its keys.
//
// The libFuzzer target and the regression test of every input that ever
// failed both run inputs through RunFuzzInput.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quilmo::fuzz {

// Input layout: byte 0 modulo 64 is the number of operation bytes that
// follow it; the bytes after those are the model file.
inline constexpr int MAX_OPERATION_BYTES = 63;

// The first byte of an operation, modulo OPERATION_COUNT, chooses it; some
// take the bytes after it as arguments (missing ones read as 0).
enum Operation : std::uint8_t {
    OP_NEXT,
    OP_PREVIOUS,
    OP_SHOW,  // length L (modulo 16), then L bytes: the text typed into the number box
    OP_CLEAR,
    OP_MAGNIFY,
    OP_RIGHT,
    OP_LEFT,
    OP_UP,
    OP_DOWN,
    OP_RESET_CENTER,
    OP_LOAD,
    OP_TRUNCATE,   // a: the file keeps a/255 of its bytes
    OP_GROW,       // a: (a modulo 64) + 1 bytes appended, copied from the file's start
    OP_OVERWRITE,  // a, b, c, d: bytes c, d written at offset (a + 256 b) modulo the length
    OP_REMOVE,     // a: even removes the file, odd puts a directory in its place
    OP_RESTORE,    // the file back, with the bytes it had when removed
    OP_CHOOSE,     // a modulo 3: the model file, the empty path, the file's folder
    OPERATION_COUNT,
};

// An input from its parts, for seed corpora and regression fixtures.
std::vector<std::uint8_t> JoinFuzzInput(const std::vector<std::uint8_t>& operations,
                                        const std::vector<std::uint8_t>& file);

// Runs one input. Gives "" when every check held, else what went wrong.
std::string RunFuzzInput(std::span<const std::uint8_t> input);

}  // namespace quilmo::fuzz
