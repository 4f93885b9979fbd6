// Return addresses on the guest stack, as the traces and logs look for them:
// the long at A7 + 2k (every word offset, since frames hold words too) that
// is even and lies in [low, stack_return_end()).
#pragma once

#include <cstddef>
#include <cstdint>

// The upper bound of every stack search: the end of the code the registered
// guest programs call from (the largest of theirs).
uint32_t stack_return_end();

// The long at A7 + 2k when it looks like a return address at or above `low`;
// 0 otherwise.
uint32_t stack_return_at(uint32_t k, uint32_t low);

// The first one for k = 0 to words - 1; 0 when there is none.
uint32_t first_stack_return(uint32_t words, uint32_t low);

// Appends " %06x" to the text for each one for k = 0 to words - 1, as long as
// the text is shorter than `limit` characters before the append (and always
// within `size`, null-terminated). The text's length afterwards.
size_t append_stack_returns(char* text, size_t size, uint32_t words, uint32_t low, size_t limit);
