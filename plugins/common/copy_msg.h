// The bounded copy of a text into a host's message buffer, which both plug-in
// families use for the messages they hand to the host.
#pragma once

// The most a message copy writes: 254 characters and the terminator.
inline constexpr int kMessageBytes = 255;

// Copies src into dst, at most kMessageBytes - 1 characters, and always
// terminates dst. A NULL src copies the empty text; a NULL dst writes nothing.
void copyMsg(char* dst, const char* src);
