#include "huffman_deflate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace vphost {
namespace {

constexpr int kLiterals = 256;
constexpr int kEndOfBlock = 256;
constexpr int kLitLenSymbols = 286;  // literals, end of block, length codes 257-285
constexpr int kDistanceSymbols = 2;  // only distance 1 is used; the second code completes the tree
constexpr int kCodeLengthSymbols = 19;
constexpr int kMaxCodeBits = 15;
constexpr int kMaxCodeLengthBits = 7;
constexpr size_t kMaxCopy = 258;
constexpr size_t kMaxStored = 65535;
// Shorter runs are left as literals: a copy costs a length and a distance
// code, about what three or four filtered zeros cost as literals.
constexpr size_t kMinRun = 4;

// Order in which the code-length code's lengths are sent.
constexpr uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                          11, 4, 12, 3, 13, 2, 14, 1, 15};

struct LengthCode {
  uint16_t symbol = 0;
  uint8_t extraBits = 0;
  uint16_t extra = 0;
};

// The length code of each copy length 3..258.
constexpr std::array<LengthCode, kMaxCopy + 1> makeLengthCodes() {
  constexpr uint16_t kBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  constexpr uint8_t kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  std::array<LengthCode, kMaxCopy + 1> codes{};
  for (int c = 0; c < 29; ++c) {
    const int top = c == 28 ? 258 : c == 27 ? 257 : kBase[c + 1] - 1;  // 258 has a code of its own
    for (int len = kBase[c]; len <= top; ++len)
      codes[static_cast<size_t>(len)] = {static_cast<uint16_t>(257 + c), kExtra[c],
                                         static_cast<uint16_t>(len - kBase[c])};
  }
  return codes;
}
constexpr std::array<LengthCode, kMaxCopy + 1> kLengthCodes = makeLengthCodes();

// Copies that make a run of `run` bytes (at least 3): as long as allowed,
// the last one no shorter than 3; what is left (1 or 2) goes as literals.
template <class Copy>
size_t forEachCopy(size_t run, Copy&& copy) {
  while (run >= 3) {
    size_t len = std::min(run, kMaxCopy);
    if (run - len > 0 && run - len < 3 && len > 3 + 3) len -= 3;  // keep the next copy at 3 or more
    copy(len);
    run -= len;
  }
  return run;
}

// Huffman code lengths for `n` symbols of frequencies `freq`, none longer
// than `limit`. A histogram too skewed for the limit is flattened (halved)
// until it fits, which costs a fraction of a percent where it happens at
// all. At least two symbols get a code, so that every code is complete (an
// inflater may refuse an incomplete code-length code).
void buildLengths(const uint32_t* freq, int n, int limit, uint8_t* lengths) {
  std::array<uint32_t, kLitLenSymbols> f{};
  std::copy(freq, freq + n, f.begin());
  int used = static_cast<int>(std::count_if(f.begin(), f.begin() + n, [](uint32_t x) { return x > 0; }));
  for (int s = 0; used < 2; ++s)
    if (f[static_cast<size_t>(s)] == 0) {
      f[static_cast<size_t>(s)] = 1;
      ++used;
    }

  std::array<int, kLitLenSymbols> leaves{};  // symbols, least frequent first
  std::array<uint64_t, 2 * kLitLenSymbols> weight{};
  std::array<int, 2 * kLitLenSymbols> parent{};
  std::array<uint8_t, 2 * kLitLenSymbols> depth{};
  for (;;) {
    int m = 0;
    for (int s = 0; s < n; ++s)
      if (f[static_cast<size_t>(s)] > 0) leaves[static_cast<size_t>(m++)] = s;
    std::stable_sort(leaves.begin(), leaves.begin() + m, [&](int a, int b) { return f[size_t(a)] < f[size_t(b)]; });
    for (int i = 0; i < m; ++i) weight[static_cast<size_t>(i)] = f[static_cast<size_t>(leaves[static_cast<size_t>(i)])];
    // Two queues: the sorted leaves, and the joined nodes, which come out
    // in the order of their weights.
    int nextLeaf = 0, nextJoined = m, joined = m;
    auto take = [&] {
      if (nextLeaf < m && (nextJoined == joined || weight[size_t(nextLeaf)] <= weight[size_t(nextJoined)]))
        return nextLeaf++;
      return nextJoined++;
    };
    while (joined < 2 * m - 1) {
      const int a = take(), b = take();
      weight[static_cast<size_t>(joined)] = weight[static_cast<size_t>(a)] + weight[static_cast<size_t>(b)];
      parent[static_cast<size_t>(a)] = parent[static_cast<size_t>(b)] = joined++;
    }
    depth[static_cast<size_t>(joined - 1)] = 0;
    int deepest = 0;
    for (int i = joined - 2; i >= 0; --i) {
      depth[static_cast<size_t>(i)] = static_cast<uint8_t>(depth[static_cast<size_t>(parent[static_cast<size_t>(i)])] + 1);
      deepest = std::max<int>(deepest, depth[static_cast<size_t>(i)]);
    }
    if (deepest <= limit) {
      std::fill(lengths, lengths + n, 0);
      for (int i = 0; i < m; ++i) lengths[leaves[static_cast<size_t>(i)]] = depth[static_cast<size_t>(i)];
      return;
    }
    for (int s = 0; s < n; ++s)
      if (f[static_cast<size_t>(s)] > 0) f[static_cast<size_t>(s)] = (f[static_cast<size_t>(s)] >> 1) | 1;
  }
}

// The canonical codes of the lengths, bit-reversed, as deflate sends them
// (first bit of the code in the lowest bit).
void makeCodes(const uint8_t* lengths, int n, uint16_t* codes) {
  int count[kMaxCodeBits + 1] = {};
  for (int s = 0; s < n; ++s) ++count[lengths[s]];
  count[0] = 0;
  int next[kMaxCodeBits + 1] = {};
  for (int bits = 1, code = 0; bits <= kMaxCodeBits; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  for (int s = 0; s < n; ++s) {
    const int len = lengths[s];
    if (len == 0) continue;
    const int code = next[len]++;
    int reversed = 0;
    for (int b = 0; b < len; ++b) reversed |= ((code >> b) & 1) << (len - 1 - b);
    codes[s] = static_cast<uint16_t>(reversed);
  }
}

// Bits from the lowest up into bytes, eight at a time. put() takes at most
// 16 bits; flush() after no more than three of them.
class BitWriter {
 public:
  explicit BitWriter(uint8_t* out) : out_(out) {}
  void put(uint32_t value, int bits) {
    buffer_ |= static_cast<uint64_t>(value) << count_;
    count_ += bits;
  }
  void flush() {
    std::memcpy(out_, &buffer_, 8);  // the room after the data allows it
    const int bytes = count_ >> 3;
    out_ += bytes;
    buffer_ = bytes == 8 ? 0 : buffer_ >> (8 * bytes);
    count_ &= 7;
  }
  // Pads to the next byte boundary with zero bits.
  void align() {
    flush();
    if (count_ > 0) {
      *out_++ = static_cast<uint8_t>(buffer_);
      buffer_ = 0;
      count_ = 0;
    }
  }
  void bytes(const uint8_t* data, size_t size) {
    if (size == 0) return;  // `data` may then be null
    std::memcpy(out_, data, size);
    out_ += size;
  }
  uint8_t* end() const { return out_; }

 private:
  uint8_t* out_;
  uint64_t buffer_ = 0;
  int count_ = 0;
};

struct Run {
  size_t at, length;
};

// The runs of at least kMinRun bytes equal to the byte before them, each
// from its first such byte. Eight bytes are compared with the eight before
// them at a time, in steps of five, so that each run's first four bytes
// lie whole in some step's window.
void findRuns(const uint8_t* data, size_t size, std::vector<Run>& runs) {
  static_assert(kMinRun == 4, "the window test looks for four equal bytes");
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
  auto extend = [&](size_t at) {
    size_t end = at + kMinRun;
    while (end < size && data[end] == data[at - 1]) ++end;
    runs.push_back({at, end - at});
    return end;
  };
  size_t i = 1;
  while (i + 8 <= size) {
    uint64_t here, before;
    std::memcpy(&here, data + i, 8);
    std::memcpy(&before, data + i - 1, 8);
    const uint64_t x = here ^ before;
    // The top bit of each byte that equals the byte before it.
    const uint64_t same = ~(((x & kLow7) + kLow7) | x) & kHigh;
    const uint64_t four = same & (same >> 8) & (same >> 16) & (same >> 24);
    i = four == 0 ? i + 5 : extend(i + static_cast<size_t>(__builtin_ctzll(four) >> 3));
  }
  for (size_t same = 0; i < size; ++i) {
    same = data[i] == data[i - 1] ? same + 1 : 0;
    if (same == kMinRun) {
      i = extend(i + 1 - kMinRun) - 1;
      same = 0;
    }
  }
}

// How often each byte value comes; four tables, so that bytes of one value
// close together do not wait for each other's counts.
void countBytes(const uint8_t* data, size_t size, uint32_t* freq) {
  uint32_t t[4][kLiterals] = {};
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t w;
    std::memcpy(&w, data + i, 8);
    ++t[0][w & 0xFF];
    ++t[1][(w >> 8) & 0xFF];
    ++t[2][(w >> 16) & 0xFF];
    ++t[3][(w >> 24) & 0xFF];
    ++t[0][(w >> 32) & 0xFF];
    ++t[1][(w >> 40) & 0xFF];
    ++t[2][(w >> 48) & 0xFF];
    ++t[3][w >> 56];
  }
  for (; i < size; ++i) ++t[0][data[i]];
  for (int v = 0; v < kLiterals; ++v) freq[v] += t[0][v] + t[1][v] + t[2][v] + t[3][v];
}

void storeSegment(const uint8_t* data, size_t size, bool last, BitWriter& w) {
  size_t done = 0;
  do {
    const size_t n = std::min(size - done, kMaxStored);
    w.put(last && done + n == size ? 1 : 0, 1);
    w.put(0, 2);
    w.align();
    const uint8_t head[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(~n),
                             static_cast<uint8_t>(~n >> 8)};
    w.bytes(head, 4);
    w.bytes(data + done, n);
    done += n;
  } while (done < size);
}

}  // namespace

bool appendDeflateSegment(const uint8_t* data, size_t size, bool last, std::vector<uint8_t>& out) try {
  // The runs, and how often each symbol comes. Four literal tables, so that
  // bytes of one value close together do not wait for each other's counts.
  std::vector<Run> runs;
  findRuns(data, size, runs);
  std::array<uint32_t, kLitLenSymbols> freq{};
  countBytes(data, size, freq.data());
  for (const Run& r : runs) {
    const uint8_t v = data[r.at];
    const size_t rest = forEachCopy(r.length, [&](size_t len) { ++freq[kLengthCodes[len].symbol]; });
    freq[v] -= static_cast<uint32_t>(r.length - rest);
  }
  freq[kEndOfBlock] = 1;

  uint8_t litLen[kLitLenSymbols];
  buildLengths(freq.data(), kLitLenSymbols, kMaxCodeBits, litLen);
  int numLitLen = kLitLenSymbols;
  while (numLitLen > 257 && litLen[numLitLen - 1] == 0) --numLitLen;

  // The code lengths of both trees in one sequence, zero runs shortened.
  struct CodeLength {
    uint8_t symbol, extra;
  };
  std::vector<CodeLength> header;
  std::array<uint32_t, kCodeLengthSymbols> clFreq{};
  {
    uint8_t all[kLitLenSymbols + kDistanceSymbols];
    std::copy(litLen, litLen + numLitLen, all);
    std::fill(all + numLitLen, all + numLitLen + kDistanceSymbols, 1);
    const int total = numLitLen + kDistanceSymbols;
    for (int k = 0; k < total;) {
      int zeros = 0;
      while (k + zeros < total && all[k + zeros] == 0 && zeros < 138) ++zeros;
      if (zeros >= 11) {
        header.push_back({18, static_cast<uint8_t>(zeros - 11)});
        k += zeros;
      } else if (zeros >= 3) {
        header.push_back({17, static_cast<uint8_t>(zeros - 3)});
        k += zeros;
      } else {
        header.push_back({all[k], 0});
        ++k;
      }
      ++clFreq[header.back().symbol];
    }
  }
  uint8_t clLen[kCodeLengthSymbols];
  buildLengths(clFreq.data(), kCodeLengthSymbols, kMaxCodeLengthBits, clLen);
  int numCl = kCodeLengthSymbols;
  while (numCl > 4 && clLen[kCodeLengthOrder[numCl - 1]] == 0) --numCl;

  // The block's exact size decides between it and stored blocks.
  uint64_t bits = 3 + 5 + 5 + 4 + 3 * static_cast<uint64_t>(numCl);
  for (const CodeLength& c : header) bits += clLen[c.symbol] + (c.symbol == 18 ? 7 : c.symbol == 17 ? 3 : 0);
  for (int s = 0; s < numLitLen; ++s) bits += static_cast<uint64_t>(freq[static_cast<size_t>(s)]) * litLen[s];
  for (const Run& r : runs)
    forEachCopy(r.length, [&](size_t len) { bits += kLengthCodes[len].extraBits + 1; });  // the distance code is 1 bit
  const size_t huffmanBytes = (bits + 7) / 8 + (last ? 0 : 5);
  const size_t storedBytes = size + 5 * std::max<size_t>(1, (size + kMaxStored - 1) / kMaxStored);

  const size_t at = out.size();
  out.resize(at + std::min(huffmanBytes, storedBytes) + 16);  // room for the writer's eight-byte stores
  BitWriter w(out.data() + at);
  if (storedBytes <= huffmanBytes) {
    storeSegment(data, size, last, w);
  } else {
    uint16_t litCode[kLitLenSymbols] = {}, clCode[kCodeLengthSymbols] = {};
    makeCodes(litLen, kLitLenSymbols, litCode);
    makeCodes(clLen, kCodeLengthSymbols, clCode);
    w.put(last ? 1 : 0, 1);
    w.put(2, 2);  // dynamic Huffman codes
    w.put(static_cast<uint32_t>(numLitLen - 257), 5);
    w.put(kDistanceSymbols - 1, 5);
    w.put(static_cast<uint32_t>(numCl - 4), 4);
    w.flush();
    for (int k = 0; k < numCl; ++k) {
      w.put(clLen[kCodeLengthOrder[k]], 3);
      w.flush();
    }
    for (const CodeLength& c : header) {
      w.put(clCode[c.symbol], clLen[c.symbol]);
      if (c.symbol >= 17) w.put(c.extra, c.symbol == 18 ? 7 : 3);
      w.flush();
    }
    // Literals three at a time between flushes: 45 bits at most.
    auto putLiterals = [&](size_t from, size_t to) {
      for (; from + 3 <= to; from += 3) {
        w.put(litCode[data[from]], litLen[data[from]]);
        w.put(litCode[data[from + 1]], litLen[data[from + 1]]);
        w.put(litCode[data[from + 2]], litLen[data[from + 2]]);
        w.flush();
      }
      for (; from < to; ++from) w.put(litCode[data[from]], litLen[data[from]]);
      w.flush();
    };
    size_t next = 0;
    for (const Run& r : runs) {
      putLiterals(next, r.at);
      const size_t rest = forEachCopy(r.length, [&](size_t len) {
        const LengthCode& c = kLengthCodes[len];
        w.put(litCode[c.symbol], litLen[c.symbol]);
        w.put(c.extra, c.extraBits);
        w.put(0, 1);  // distance code 0: the byte before
        w.flush();
      });
      for (size_t k = 0; k < rest; ++k) w.put(litCode[data[r.at]], litLen[data[r.at]]);
      w.flush();
      next = r.at + r.length;
    }
    putLiterals(next, size);
    w.put(litCode[kEndOfBlock], litLen[kEndOfBlock]);
    if (last) {
      w.align();
    } else {
      // An empty stored block ends the segment on a byte boundary.
      w.put(0, 3);
      w.align();
      const uint8_t empty[4] = {0, 0, 0xFF, 0xFF};
      w.bytes(empty, 4);
    }
  }
  out.resize(static_cast<size_t>(w.end() - out.data()));
  return true;
} catch (const std::bad_alloc&) {
  return false;
}

}  // namespace vphost
