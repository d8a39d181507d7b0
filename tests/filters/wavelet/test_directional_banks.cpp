// The directional banks: their table values, the exact symmetries, sums and
// centres, the relations between 9 x 9 orientations, the construction of the
// 9 x 9 bank, and that each kernel pair answers best to its own orientation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bank9_construction.h"
#include "filters/wavelet/directional_banks.h"

namespace {

struct BankCase {
  int K;
  std::vector<double> lineSums;
  std::vector<double> centres;  // of the line kernels
  double sumTolerance;
};

const BankCase kBanks[] = {
    {4, {0.2399, 0.2756, 0.2386, 0.2753}, {0.19082737, 0.19205926, 0.19108726, 0.19214109}, 5e-5},
    // Nominal sums. Orientation 4 is the exact transpose of 0 and keeps its
    // sum, 0.0732 against a nominal 0.0738; the others are within 1e-4.
    {8, {0.0732, 0.1151, 0.1748, 0.1152, 0.0738, 0.1152, 0.1748, 0.1152}, {}, 6.5e-4},
};

double kernelSum(const float* k, int n) {
  double s = 0.0;
  for (int t = 0; t < n * n; ++t) s += k[t];
  return s;
}

TEST(DirectionalBanks, PointSymmetryExactSumsAndCentres) {
  for (const BankCase& c : kBanks) {
    const DirectionalBank b = directionalBank(c.K);
    ASSERT_NE(b.data, nullptr);
    ASSERT_EQ(b.orientations, c.K);
    const int n = b.side, nn = n * n;
    for (int k = 0; k < c.K; ++k) {
      SCOPED_TRACE(::testing::Message() << "K " << c.K << " orientation " << k);
      const float* line = b.line(k);
      const float* edge = b.edge(k);
      for (int t = 0; t < nn; ++t) {
        ASSERT_EQ(line[nn - 1 - t], line[t]) << t;
        ASSERT_EQ(edge[nn - 1 - t], -edge[t]) << t;
      }
      EXPECT_EQ(edge[nn / 2], 0.0f);
      EXPECT_NEAR(kernelSum(edge, n), 0.0, 1e-7);
      EXPECT_NEAR(kernelSum(line, n), c.lineSums[k], c.sumTolerance);
      if (!c.centres.empty())
        EXPECT_FLOAT_EQ(line[nn / 2], float(c.centres[k]));
      else
        EXPECT_NEAR(line[nn / 2], 0.095, 0.001);
    }
  }
  EXPECT_EQ(directionalBank(6).data, nullptr);
}

// A few values of the 7 x 7 table, one a kernel, and their mirrors.
TEST(DirectionalBanks, Bank7HoldsItsTableValues) {
  struct Value {
    int o, kernel, row, col;
    float v;
  };
  const Value values[] = {{0, 1, 0, 0, -0.00365615f}, {0, 2, 3, 2, -0.13880756f}, {1, 1, 2, 4, -0.09635945f},
                          {1, 2, 0, 0, 1.669e-05f},    {2, 1, 3, 2, 0.12242551f},  {2, 2, 2, 3, 0.13880756f},
                          {3, 1, 2, 2, -0.09642571f},  {3, 2, 0, 0, -0.01220944f}};
  const DirectionalBank b = directionalBank(4);
  for (const Value& v : values) {
    const float* k = v.kernel == 1 ? b.line(v.o) : b.edge(v.o);
    EXPECT_EQ(k[v.row * 7 + v.col], v.v) << v.o << " " << v.kernel;
    EXPECT_EQ(k[(6 - v.row) * 7 + (6 - v.col)], v.kernel == 1 ? v.v : -v.v);
  }
}

TEST(DirectionalBanks, Bank9IsItsConstructionFromOrientation0) {
  const std::vector<float> built = bank9::construct();
  ASSERT_EQ(built.size(), size_t(8 * 2 * 81));
  for (size_t i = 0; i < built.size(); ++i) ASSERT_EQ(directionalBank9[i], built[i]) << i;
  // Orientation 0 as given by its five rows.
  const bank9::Kernel line0 = bank9::lineKernel0(), edge0 = bank9::edgeKernel0();
  const DirectionalBank b = directionalBank(8);
  for (int t = 0; t < 81; ++t) {
    EXPECT_EQ(b.line(0)[t], float(line0[t]));
    EXPECT_EQ(b.edge(0)[t], float(edge0[t]));
  }
  // Orientation 0 is also mirror symmetric (line) and antisymmetric (edge).
  for (int j = 0; j < 9; ++j)
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(b.line(0)[j * 9 + i], b.line(0)[j * 9 + 8 - i]);
      EXPECT_EQ(b.edge(0)[j * 9 + i], -b.edge(0)[j * 9 + 8 - i]);
    }
}

TEST(DirectionalBanks, Bank9TransposeRelations) {
  const DirectionalBank b = directionalBank(8);
  for (int j = 0; j < 9; ++j)
    for (int i = 0; i < 9; ++i) {
      EXPECT_NEAR(b.line(4)[j * 9 + i], b.line(0)[i * 9 + j], 0.00025);
      EXPECT_EQ(b.edge(4)[j * 9 + i], -b.edge(0)[i * 9 + j]);
      EXPECT_EQ(b.line(7)[j * 9 + i], b.line(5)[i * 9 + j]);
      EXPECT_EQ(b.edge(7)[j * 9 + i], b.edge(5)[i * 9 + j]);
    }
}

// Correlation of a kernel with a pattern centred on it.
template <class Pattern>
double response(const float* k, int n, Pattern p) {
  double s = 0.0;
  const int a = n / 2;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) s += k[j * n + i] * p(i - a, j - a);
  return s;
}

// Orientation k of K lies at k * 180 / K degrees from the vertical, turning
// towards the top-left-to-bottom-right diagonal (rows count downwards). A
// thin line along it answers most to line kernel k; a step edge along it
// answers more to edge kernel k than to the one across it.
TEST(DirectionalBanks, EachPairAnswersMostToItsOwnOrientation) {
  for (int K : {4, 8}) {
    const DirectionalBank b = directionalBank(K);
    for (int k = 0; k < K; ++k) {
      SCOPED_TRACE(::testing::Message() << "K " << K << " orientation " << k);
      const double a = k * 3.14159265358979323846 / K;
      // (x, y) at distance d across the direction (sin a, cos a).
      const auto across = [&](int x, int y) { return x * std::cos(a) - y * std::sin(a); };
      const auto line = [&](int x, int y) { return std::exp(-across(x, y) * across(x, y) / 0.5); };
      const auto step = [&](int x, int y) { return std::tanh(2.0 * across(x, y)); };
      int best = -1;
      double bestResponse = -1e9;
      for (int o = 0; o < K; ++o) {
        const double r = response(b.line(o), b.side, line);
        if (r > bestResponse) bestResponse = r, best = o;
      }
      EXPECT_EQ(best, k);
      const double along = std::fabs(response(b.edge(k), b.side, step));
      const double other = std::fabs(response(b.edge((k + K / 2) % K), b.side, step));
      EXPECT_GT(along, 4.0 * other);
    }
  }
}

}  // namespace
