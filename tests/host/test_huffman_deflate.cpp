// Deflate segments made for filtered rows: zlib inflates them, alone and
// joined, to the bytes they were made from, whatever the bytes' runs and
// histogram, and no larger than zlib's run-length coding makes them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "huffman_deflate.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Raw deflate data inflated; fails the test where zlib refuses it.
Bytes inflateRaw(const Bytes& stream, size_t expected) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  Bytes out(expected + 64);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int r = inflate(&z, Z_FINISH);
  EXPECT_EQ(r, Z_STREAM_END) << (z.msg != nullptr ? z.msg : "");
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the stream's end";
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

Bytes randomBytes(size_t n, unsigned seed, int spread = 256) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (uint8_t& v : b) v = static_cast<uint8_t>(rng() % static_cast<unsigned>(spread));
  return b;
}

// Filtered-looking bytes: mostly small values around zero, with runs of
// every length from 1 to `longest` of assorted values put between them.
Bytes withRuns(size_t longest, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b;
  for (size_t len = 1; len <= longest; ++len) {
    for (int k = 0; k < 1 + static_cast<int>(rng() % 7); ++k) b.push_back(static_cast<uint8_t>(rng() % 5 + 250 + rng() % 12));
    b.insert(b.end(), len, static_cast<uint8_t>(rng() % 3 == 0 ? 0 : rng()));
  }
  return b;
}

// Byte k comes fib(k) times, shuffled: a histogram whose Huffman code
// is deeper than deflate's 15 bits.
Bytes fibonacciBytes() {
  Bytes b;
  uint32_t a = 1, c = 1;
  for (int k = 0; k < 24; ++k) {
    b.insert(b.end(), a, static_cast<uint8_t>(k * 7));
    const uint32_t next = a + c;
    a = c;
    c = next;
  }
  std::shuffle(b.begin(), b.end(), std::mt19937(5));
  return b;
}

struct Case {
  const char* name;
  Bytes bytes;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  all.push_back({"empty", {}});
  all.push_back({"one byte", {7}});
  all.push_back({"a run from the second byte to the end", Bytes(1000, 0)});
  all.push_back({"a run of 259 after one byte", [] {
                   Bytes b(260, 9);
                   b[0] = 1;
                   return b;
                 }()});
  all.push_back({"every value once", [] {
                   Bytes b(256);
                   for (int v = 0; v < 256; ++v) b[static_cast<size_t>(v)] = static_cast<uint8_t>(v);
                   return b;
                 }()});
  all.push_back({"noise", randomBytes(20000, 1)});
  all.push_back({"noise beyond one stored block", randomBytes(150000, 2)});
  all.push_back({"small values", randomBytes(50000, 3, 5)});
  all.push_back({"runs of every length to 600", withRuns(600, 4)});
  all.push_back({"a histogram deeper than 15 bits", fibonacciBytes()});
  // Runs starting at each offset of the eight-byte windows, of lengths
  // around the shortest taken.
  Bytes offsets;
  for (int at = 0; at < 24; ++at)
    for (size_t len : {2u, 3u, 4u, 5u, 9u}) {
      Bytes noise = randomBytes(static_cast<size_t>(at) + 3, static_cast<unsigned>(at * 31 + len), 200);
      offsets.insert(offsets.end(), noise.begin(), noise.end());
      offsets.insert(offsets.end(), len, static_cast<uint8_t>(201 + len));
    }
  all.push_back({"short runs at every window offset", offsets});
  return all;
}

TEST(HuffmanDeflate, OneSegmentInflatesToItsBytes) {
  for (const Case& c : cases()) {
    Bytes stream;
    ASSERT_TRUE(vphost::appendDeflateSegment(c.bytes.data(), c.bytes.size(), true, stream)) << c.name;
    EXPECT_EQ(inflateRaw(stream, c.bytes.size()), c.bytes) << c.name;
  }
}

// Segments made apart and joined, each but the last open, form one stream;
// a segment is appended after what the vector already holds.
TEST(HuffmanDeflate, SegmentsJoinIntoOneStream) {
  const std::vector<Case> all = cases();
  Bytes stream = {0xAB, 0xCD}, want;
  for (size_t k = 0; k < all.size(); ++k) {
    const Bytes& b = all[k].bytes;
    ASSERT_TRUE(vphost::appendDeflateSegment(b.data(), b.size(), k + 1 == all.size(), stream)) << all[k].name;
    want.insert(want.end(), b.begin(), b.end());
  }
  ASSERT_EQ(stream[0], 0xAB);
  ASSERT_EQ(stream[1], 0xCD);
  EXPECT_EQ(inflateRaw(Bytes(stream.begin() + 2, stream.end()), want.size()), want);
}

// No larger than zlib's run-length coding of the same bytes (what the
// host wrote before), which stores bytes that do not compress.
TEST(HuffmanDeflate, NoLargerThanZlibsRunLengthCoding) {
  for (const Case& c : cases()) {
    if (c.bytes.size() < 1000) continue;  // where the code tables' headers are most of it
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE), Z_OK);
    Bytes zlib(deflateBound(&z, static_cast<uLong>(c.bytes.size())));
    z.next_in = const_cast<Bytef*>(c.bytes.data());
    z.avail_in = static_cast<uInt>(c.bytes.size());
    z.next_out = zlib.data();
    z.avail_out = static_cast<uInt>(zlib.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    const size_t theirs = z.total_out;
    deflateEnd(&z);
    Bytes ours;
    ASSERT_TRUE(vphost::appendDeflateSegment(c.bytes.data(), c.bytes.size(), true, ours));
    EXPECT_LE(ours.size(), theirs + theirs / 100 + 16) << c.name << ": zlib " << theirs;
  }
  // A flat megabyte: copies of 258 bytes, a few bits each.
  const Bytes flat(1 << 20, 0);
  Bytes stream;
  ASSERT_TRUE(vphost::appendDeflateSegment(flat.data(), flat.size(), true, stream));
  EXPECT_LT(stream.size(), flat.size() / 500);
}

}  // namespace
