/*
 * Finds eigenvalues, inverses and eigenvectors of dense matrices held row by row, and derives from
 * them the growth rate, reproduction, generation times and sensitivities of a stage matrix.
 * Eigenvalues passes one working copy through Balance, ToHessenberg and HessenbergEigenvalues, in
 * that order, since each step overwrites it and the last needs Hessenberg form. Summarise splits
 * the matrix into T and F and joins these results with those of Inverse and Eigenvector;
 * Sensitivities then needs the Summary of the same matrix. Numerical failure ends as NaN or an
 * empty vector, except in Eigenvalues itself, which throws.
 */
#include "analysis/TStageMatrixTools.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace ternwick {

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A square matrix held row by row, indexed from 0.
class Square {
 public:
  // The size is not checked here: `values` must hold n * n elements, or the index arithmetic reads
  // past the end.
  Square(std::vector<double> values, size_t n) : v_(std::move(values)), n_(n) {}
  double& operator()(size_t i, size_t j) { return v_[i * n_ + j]; }
  size_t Size() const { return n_; }

 private:
  std::vector<double> v_;
  size_t n_;
};

// Scales rows and columns by powers of 2 so that each row and column have similar norms,
// which keeps the eigenvalues and sharpens their rounding.
void Balance(Square& a) {
  // Multiplying by a power of the floating-point base changes only the exponent, so the scaling
  // adds no rounding within the normal range.
  const double radix = 2;
  const double square = radix * radix;
  const size_t n = a.Size();
  for (bool done = false; !done;) {
    done = true;
    for (size_t i = 0; i < n; ++i) {
      double r = 0;
      double c = 0;
      for (size_t j = 0; j < n; ++j) {
        if (j == i) continue;
        c += std::fabs(a(j, i));
        r += std::fabs(a(i, j));
      }
      // With an off-diagonal sum of 0 no factor can even out the two norms, and with c at 0 the
      // first loop below would never end.
      if (c == 0 || r == 0) continue;
      double g = r / radix;
      double f = 1;
      const double s = c + r;
      // Column i is to be multiplied by f and row i divided by it, so their ratio moves by f
      // squared, which is why c takes `square`. With r = 64 and c = 1, g is 32 and c goes 4, 16,
      // 64 while f reaches 8; both true sums then become 8.
      while (c < g) {
        f *= radix;
        c *= square;
      }
      g = r * radix;
      while (c > g) {
        f /= radix;
        c /= square;
      }
      // Only a gain of more than 5% in the summed norms is applied, so that the passes come to an
      // end. An applied scaling changes the norms of other rows and columns, hence another pass.
      if ((c + r) / f < 0.95 * s) {
        done = false;
        g = 1 / f;
        for (size_t j = 0; j < n; ++j) a(i, j) *= g;
        for (size_t j = 0; j < n; ++j) a(j, i) *= f;
      }
    }
  }
}

// Reduces `a` to upper Hessenberg form by elimination with pivoting (a similarity
// transform), leaving zeros below the subdiagonal.
void ToHessenberg(Square& a) {
  const size_t n = a.Size();
  // Step m clears column m - 1 below row m. A matrix of fewer than three rows is in Hessenberg
  // form already and skips the loop.
  for (size_t m = 1; m + 1 < n; ++m) {
    double x = 0;
    size_t pivot = m;
    for (size_t j = m; j < n; ++j) {
      if (std::fabs(a(j, m - 1)) > std::fabs(x)) {
        x = a(j, m - 1);
        pivot = j;
      }
    }
    // The rows and the same two columns must be swapped together, or the eigenvalues would change.
    // The row swap can start at column m - 1 because the columns before it are already zero in
    // these rows.
    if (pivot != m) {
      for (size_t j = m - 1; j < n; ++j) std::swap(a(pivot, j), a(m, j));
      for (size_t j = 0; j < n; ++j) std::swap(a(j, pivot), a(j, m));
    }
    if (x == 0) continue;
    for (size_t i = m + 1; i < n; ++i) {
      double y = a(i, m - 1);
      if (y == 0) continue;
      y /= x;
      a(i, m - 1) = 0;
      // Subtracting y times row m from row i is undone on the other side by adding y times column
      // i to column m; the pair is a similarity transform, while either alone would change the
      // eigenvalues.
      for (size_t j = m; j < n; ++j) a(i, j) -= y * a(m, j);
      for (size_t j = 0; j < n; ++j) a(j, m) += y * a(j, i);
    }
  }
}

// A `sign` of 0 counts as positive, so a nonzero magnitude never loses its value here.
double SignOf(double magnitude, double sign) {
  return sign >= 0 ? std::fabs(magnitude) : -std::fabs(magnitude);
}

// The eigenvalues of the upper Hessenberg matrix `a` by the QR iteration with Francis's
// double shifts (the EISPACK hqr scheme). `a` is destroyed.
// An element of `a` by signed indices, as the QR iteration counts them.
double& At(Square& a, int i, int j) { return a(static_cast<size_t>(i), static_cast<size_t>(j)); }

// The start m of a double-shift sweep of the rows l to nn of the Hessenberg matrix `a`,
// with the shifts given by x, y and w: the lowest row above which two small subdiagonal
// elements split the block. The first column of the shifted product goes, scaled, to p,
// q and r.
int SweepStart(Square& a, int l, int nn, double x, double y, double w, double& p, double& q,
               double& r) {
  // A sweep works on three rows at a time, so the block must have at least three; the caller has
  // already dealt with blocks of one and two.
  int m = nn - 2;
  for (; m >= l; --m) {
    const double z = At(a, m, m);
    r = x - z;
    const double s0 = y - z;
    p = (r * s0 - w) / At(a, m + 1, m) + At(a, m, m + 1);
    q = At(a, m + 1, m + 1) - z - r - s0;
    r = At(a, m + 2, m + 1);
    // Only the direction of (p, q, r) matters to the reflection, so dividing by the sum of
    // magnitudes is free and keeps the later squares in range.
    const double s = std::fabs(p) + std::fabs(q) + std::fabs(r);
    p /= s;
    q /= s;
    r /= s;
    // At the top of the block there is nothing to split off, and the test below would read column
    // m - 1, which does not exist when l is 0.
    if (m == l) break;
    const double u = std::fabs(At(a, m, m - 1)) * (std::fabs(q) + std::fabs(r));
    const double v = std::fabs(p) * (std::fabs(At(a, m - 1, m - 1)) + std::fabs(z) +
                                     std::fabs(At(a, m + 1, m + 1)));
    // True when u is too small to change v in floating point: the sweep may then start at m as
    // though the element to its left were zero.
    if (u + v == v) break;
  }
  return m;
}

// One double-shift QR sweep of the rows m to nn (of the block from l) of `a`, from the
// first column p, q, r that SweepStart gave: Householder reflections chase the bulge down
// the subdiagonal.
void Sweep(Square& a, int l, int m, int nn, double p, double q, double r) {
  // The places two and three below the diagonal can still hold leftovers of an earlier sweep's
  // bulge, and this sweep reads them as part of its own.
  for (int i = m + 2; i <= nn; ++i) {
    At(a, i, i - 2) = 0;
    if (i != m + 2) At(a, i, i - 3) = 0;
  }
  double x = 0;
  for (int k = m; k <= nn - 1; ++k) {
    // The first reflection uses the vector from SweepStart; later ones take the bulge that the
    // previous step left in column k - 1. The last step has only two rows left, so r is 0.
    if (k != m) {
      p = At(a, k, k - 1);
      q = At(a, k + 1, k - 1);
      r = k != nn - 1 ? At(a, k + 2, k - 1) : 0;
      x = std::fabs(p) + std::fabs(q) + std::fabs(r);
      if (x != 0) {
        p /= x;
        q /= x;
        r /= x;
      }
    }
    // s takes the sign of p, so that p + s below adds magnitudes and cannot cancel.
    const double s = SignOf(std::sqrt(p * p + q * q + r * r), p);
    if (s == 0) continue;
    if (k == m) {
      if (l != m) At(a, k, k - 1) = -At(a, k, k - 1);
    } else {
      // x still holds the scale taken out of p, q and r above, so this restores the true size. It
      // must come before x is reused as a factor of the reflection.
      At(a, k, k - 1) = -s * x;
    }
    // From here the reflection is I - (x, y, z)(1, q, r)^T. The row update and the column update
    // both use these six factors, which makes the step a similarity transform.
    p += s;
    x = p / s;
    const double y = q / s;
    const double z = r / s;
    q /= p;
    r /= p;
    for (int j = k; j <= nn; ++j) {
      double t = At(a, k, j) + q * At(a, k + 1, j);
      if (k != nn - 1) {
        t += r * At(a, k + 2, j);
        At(a, k + 2, j) -= t * z;
      }
      At(a, k + 1, j) -= t * y;
      At(a, k, j) -= t * x;
    }
    // Below row k + 3 these columns are zero, and rows above l do not matter because only
    // eigenvalues are wanted.
    const int last = std::min(nn, k + 3);
    for (int i = l; i <= last; ++i) {
      double t = x * At(a, i, k) + y * At(a, i, k + 1);
      if (k != nn - 1) {
        t += z * At(a, i, k + 2);
        At(a, i, k + 2) -= t * r;
      }
      At(a, i, k + 1) -= t * q;
      At(a, i, k) -= t;
    }
  }
}

std::vector<std::complex<double>> HessenbergEigenvalues(Square& a) {
  const int n = static_cast<int>(a.Size());
  std::vector<std::complex<double>> values(static_cast<size_t>(n));
  // The norm stands in for the local scale in the test for a negligible subdiagonal element when
  // both neighbouring diagonal elements are 0.
  double norm = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = std::max(i - 1, 0); j < n; ++j) norm += std::fabs(At(a, i, j));
  }
  // Eigenvalues are split off at the bottom, and nn is the last row still in work. t sums the
  // exceptional shifts taken off the diagonal, which each eigenvalue needs added back.
  int nn = n - 1;
  double t = 0;
  while (nn >= 0) {
    int its = 0;
    int l;
    do {
      // Looks upward for the top of the block that ends at nn; l stays 0 when no subdiagonal
      // element is negligible.
      for (l = nn; l >= 1; --l) {
        double s = std::fabs(At(a, l - 1, l - 1)) + std::fabs(At(a, l, l));
        if (s == 0) s = norm;
        if (std::fabs(At(a, l, l - 1)) + s == s) {
          At(a, l, l - 1) = 0;
          break;
        }
      }
      double x = At(a, nn, nn);
      // A block of one row is an eigenvalue by itself. The `continue` jumps to the loop's
      // condition, which fails because l now exceeds nn, so the outer loop goes on with a fresh
      // iteration count.
      if (l == nn) {
        values[static_cast<size_t>(nn)] = {x + t, 0};
        --nn;
        continue;
      }
      double y = At(a, nn - 1, nn - 1);
      double w = At(a, nn, nn - 1) * At(a, nn - 1, nn);
      if (l == nn - 1) {
        // The eigenvalues of the last 2 x 2 block are x + p plus or minus the root of q. For rows
        // (4, 2) and (1, 3), x = 3, w = 2, p = 0.5 and q = 2.25, so z becomes 2, `upper` 5 and
        // `lower` 3 - 2 / 2 = 2. Getting the second root from w / z avoids subtracting nearly
        // equal numbers.
        const double p = 0.5 * (y - x);
        const double q = p * p + w;
        double z = std::sqrt(std::fabs(q));
        x += t;
        if (q >= 0) {
          z = p + SignOf(z, p);
          const double upper = x + z;
          const double lower = z != 0 ? x - w / z : upper;
          values[static_cast<size_t>(nn - 1)] = {upper, 0};
          values[static_cast<size_t>(nn)] = {lower, 0};
        } else {
          values[static_cast<size_t>(nn - 1)] = {x + p, -z};
          values[static_cast<size_t>(nn)] = {x + p, z};
        }
        nn -= 2;
        continue;
      }
      if (its == 60) throw std::runtime_error("The QR iteration did not converge");
      if (its == 10 || its == 20 || its == 40) {
        // An exceptional shift, to break a cycle.
        t += x;
        // Every row still in work is shifted, also those above l, because t will be added to all
        // eigenvalues yet to be found.
        for (int i = 0; i <= nn; ++i) At(a, i, i) -= x;
        const double s = std::fabs(At(a, nn, nn - 1)) + std::fabs(At(a, nn - 1, nn - 2));
        y = x = 0.75 * s;
        w = -0.4375 * s * s;
      }
      ++its;
      double p = 0;
      double q = 0;
      double r = 0;
      const int m = SweepStart(a, l, nn, x, y, w, p, q, r);
      Sweep(a, l, m, nn, p, q, r);
    } while (l < nn - 1);
  }
  return values;
}

}  // namespace

std::vector<std::complex<double>> TStageMatrixTools::Eigenvalues(std::vector<double> a, size_t n) {
  if (a.size() != n * n) {
    throw std::invalid_argument("TStageMatrixTools::Eigenvalues: " + std::to_string(a.size()) +
                                " values for a matrix of " + std::to_string(n) + " x " +
                                std::to_string(n));
  }
  Square square(std::move(a), n);
  Balance(square);
  ToHessenberg(square);
  return HessenbergEigenvalues(square);
}

double TStageMatrixTools::DominantEigenvalue(const std::vector<double>& a, size_t n) {
  if (n == 0 || a.size() != n * n) return kNaN;
  for (const double value : a) {
    if (!std::isfinite(value)) return kNaN;
  }
  std::vector<std::complex<double>> values;
  try {
    values = Eigenvalues(a, n);
  } catch (const std::runtime_error&) {
    return kNaN;
  }
  // Starts at minus infinity because all real parts may be negative: -0.5 and -0.2 give -0.2.
  double largest = -std::numeric_limits<double>::infinity();
  for (const std::complex<double>& value : values) largest = std::max(largest, value.real());
  return largest;
}

std::vector<double> TStageMatrixTools::Inverse(std::vector<double> a, size_t n) {
  return InverseWithin(std::move(a), n, 1e-12);
}

std::vector<double> TStageMatrixTools::InverseWithin(std::vector<double> a, size_t n,
                                                     double tolerance) {
  // `a` must hold n * n values, which is not checked. For n = 0 the result is empty, just as for a
  // singular matrix.
  Square m(std::move(a), n);
  std::vector<double> identity(n * n, 0);
  for (size_t i = 0; i < n; ++i) identity[i * n + i] = 1;
  Square inverse(identity, n);
  // Taken before the elimination changes `m`, so the pivot test stays relative to the matrix as
  // given.
  double scale = 0;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) scale = std::max(scale, std::fabs(m(i, j)));
  }
  for (size_t c = 0; c < n; ++c) {
    size_t pivot = c;
    for (size_t r = c + 1; r < n; ++r) {
      if (std::fabs(m(r, c)) > std::fabs(m(pivot, c))) pivot = r;
    }
    // Written as a negation so that a NaN pivot is refused too, as is the zero matrix, where both
    // sides are 0.
    if (!(std::fabs(m(pivot, c)) > tolerance * scale)) return {};
    for (size_t j = 0; j < n; ++j) {
      std::swap(m(pivot, j), m(c, j));
      std::swap(inverse(pivot, j), inverse(c, j));
    }
    // Copied first, because the loop overwrites m(c, c) with 1 on its way along the row; f below
    // is copied for the same reason.
    const double d = m(c, c);
    for (size_t j = 0; j < n; ++j) {
      m(c, j) /= d;
      inverse(c, j) /= d;
    }
    // Clearing the column above the pivot as well as below leaves the identity in `m`, so no back
    // substitution is needed.
    for (size_t r = 0; r < n; ++r) {
      if (r == c || m(r, c) == 0) continue;
      const double f = m(r, c);
      for (size_t j = 0; j < n; ++j) {
        m(r, j) -= f * m(c, j);
        inverse(r, j) -= f * inverse(c, j);
      }
    }
  }
  std::vector<double> out(n * n);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) out[i * n + j] = inverse(i, j);
  }
  return out;
}

namespace {

// The largest modulus of the eigenvalues of `a` (its spectral radius); NaN when the
// iteration does not converge.
double DominantModulus(const std::vector<double>& a, size_t n) {
  double largest = 0;
  try {
    for (const std::complex<double>& value : TStageMatrixTools::Eigenvalues(a, n)) {
      largest = std::max(largest, std::abs(value));
    }
  } catch (const std::runtime_error&) {
    return kNaN;
  }
  return largest;
}

}  // namespace

std::vector<bool> TStageMatrixTools::FecundityMask(const std::vector<double>& constraints,
                                                   size_t n) {
  std::vector<bool> mask(n * n, false);
  // Too few constraints count as none. The default for n = 3 marks (0, 1) and (0, 2); element (0,
  // 0) stays with the survivals.
  if (constraints.size() >= n * n) {
    for (size_t k = 0; k < n * n; ++k) mask[k] = constraints[k] == 0;
  } else {
    for (size_t j = 1; j < n; ++j) mask[j] = true;
  }
  return mask;
}

std::vector<double> TStageMatrixTools::Eigenvector(const std::vector<double>& a, size_t n,
                                                   double value, bool left) {
  if (n == 0 || a.size() != n * n || !std::isfinite(value)) return {};
  // (A - s I)^-1 for a shift s a hair from the eigenvalue: its power iteration settles
  // on the eigenvalue's vector at once, whatever the matrix's period.
  const double shift = value + 1e-8 * std::max(1.0, std::fabs(value));
  std::vector<double> m(n * n);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      m[i * n + j] = (left ? a[j * n + i] : a[i * n + j]) - (i == j ? shift : 0);
    }
  }
  // Nearly singular by design: only an exact zero pivot fails.
  const std::vector<double> inverse = InverseWithin(m, n, 0);
  if (inverse.empty()) return {};
  std::vector<double> x(n, 1);
  for (int round = 0; round < 8; ++round) {
    std::vector<double> y(n, 0);
    for (size_t i = 0; i < n; ++i) {
      for (size_t j = 0; j < n; ++j) y[i] += inverse[i * n + j] * x[j];
    }
    double largest = 0;
    for (const double value_ : y) largest = std::max(largest, std::fabs(value_));
    if (!(largest > 0) || !std::isfinite(largest)) return {};
    // Rescaling each round keeps the numbers in range. The shift lies above the eigenvalue, so the
    // sign flips from round to round, and the division by the sum below settles it.
    for (size_t i = 0; i < n; ++i) x[i] = y[i] / largest;
  }
  double sum = 0;
  for (const double value_ : x) sum += value_;
  if (!(std::fabs(sum) > 0)) return {};
  for (double& value_ : x) {
    value_ /= sum;
    // Rounding residue becomes a true 0, so that tests such as `v[0] > 0` in Summarise do not take
    // it for a value.
    if (std::fabs(value_) < 1e-15) value_ = 0;
  }
  return x;
}

TStageMatrixTools::Summary TStageMatrixTools::Summarise(const std::vector<double>& a, size_t n) {
  return Summarise(a, n, FecundityMask({}, n));
}

TStageMatrixTools::Summary TStageMatrixTools::Summarise(const std::vector<double>& a, size_t n,
                                                        const std::vector<bool>& fecundity) {
  // The initialisers follow the order of Summary's fields. Everything not yet known starts as NaN
  // or empty, so the early return already hands back a valid result.
  Summary summary{DominantEigenvalue(a, n), kNaN, kNaN, kNaN, kNaN, kNaN, fecundity, {}, {}};
  if (n == 0 || a.size() != n * n || fecundity.size() != n * n || std::isnan(summary.lambda)) {
    return summary;
  }
  std::vector<double> t(n * n);
  std::vector<double> f(n * n);
  // Each element goes to exactly one of the two and leaves 0 in the other, so T + F is again A.
  for (size_t k = 0; k < n * n; ++k) (fecundity[k] ? f : t)[k] = a[k];
  summary.survivalRadius = DominantModulus(t, n);
  // R0 exists only when every individual leaves T at last: the spectral radius of T
  // below 1, (I - T)^-1 the fundamental matrix N.
  if (summary.survivalRadius < 1) {
    std::vector<double> fromT(n * n);
    for (size_t i = 0; i < n; ++i) {
      for (size_t j = 0; j < n; ++j) fromT[i * n + j] = (i == j ? 1 : 0) - t[i * n + j];
    }
    // For a single stage with survival 0.8 and fecundity 0.3, N is 1 / 0.2 = 5 time steps and R0
    // is 0.3 * 5 = 1.5.
    const std::vector<double> fundamental = Inverse(fromT, n);
    if (!fundamental.empty()) {
      std::vector<double> product(n * n, 0);
      for (size_t i = 0; i < n; ++i) {
        for (size_t k = 0; k < n; ++k) {
          if (f[i * n + k] == 0) continue;
          for (size_t j = 0; j < n; ++j)
            product[i * n + j] += f[i * n + k] * fundamental[k * n + j];
        }
      }
      summary.netReproductiveRate = DominantEigenvalue(product, n);
    }
  }
  const double r0 = summary.netReproductiveRate;
  const double lambda = summary.lambda;
  // Both logarithms need a positive argument and ln 1 would divide by 0; a NaN R0 fails the test
  // as well. R0 = 4 with lambda = 2 gives 2 time steps.
  if (n > 1 && r0 > 0 && lambda > 0 && lambda != 1) {
    summary.generationTimeR0 = std::log(r0) / std::log(lambda);
  }
  summary.stableStage = Eigenvector(a, n, lambda, false);
  std::vector<double> v = Eigenvector(a, n, lambda, true);
  // When the first stage has no positive reproductive value, v keeps its scale of summing to 1.
  if (!v.empty() && v[0] > 0) {
    const double first = v[0];
    for (double& value : v) value /= first;
  }
  summary.reproductiveValue = v;
  const std::vector<double>& w = summary.stableStage;
  if (n > 1 && !w.empty() && !v.empty() && lambda > 0) {
    // v and w each appear above and below the line, so their scales cancel and the result holds
    // whatever v's first element is.
    double vw = 0;
    double vfw = 0;
    for (size_t i = 0; i < n; ++i) {
      vw += v[i] * w[i];
      for (size_t j = 0; j < n; ++j) vfw += v[i] * f[i * n + j] * w[j];
    }
    if (vfw > 0) summary.generationTime = lambda * vw / vfw;
  }
  // The damping ratio: lambda over the next largest modulus.
  std::vector<double> moduli;
  try {
    for (const std::complex<double>& value : Eigenvalues(a, n)) moduli.push_back(std::abs(value));
  } catch (const std::runtime_error&) {
    moduli.clear();
  }
  std::sort(moduli.begin(), moduli.end(), std::greater<double>());
  if (moduli.size() > 1 && moduli[1] > 0) summary.dampingRatio = moduli[0] / moduli[1];
  return summary;
}

void TStageMatrixTools::Sensitivities(const std::vector<double>& a, size_t n,
                                      const Summary& summary, std::vector<double>& sensitivity,
                                      std::vector<double>& elasticity) {
  // Cleared first, so that each early return leaves both outputs empty rather than with a former
  // call's values.
  sensitivity.clear();
  elasticity.clear();
  const std::vector<double>& w = summary.stableStage;
  const std::vector<double>& v = summary.reproductiveValue;
  if (w.size() != n || v.size() != n || a.size() != n * n) return;
  double vw = 0;
  for (size_t i = 0; i < n; ++i) vw += v[i] * w[i];
  if (!(vw != 0)) return;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      // Dividing by v . w makes the result independent of how v and w are scaled. As A w = lambda
      // w, the elasticities sum to 1.
      const double s = v[i] * w[j] / vw;
      sensitivity.push_back(s);
      elasticity.push_back(a[i * n + j] * s / summary.lambda);
    }
  }
}

}  // namespace ternwick
