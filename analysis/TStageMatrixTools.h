#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace ternwick {

// The demographic summaries of a stage matrix, as the R package popbio defines them.
// A matrix is n x n, held row by row (element (i, j) at i * n + j: the contribution of
// stage j to stage i at the next time step).
class TStageMatrixTools {
 public:
  struct Summary {
    double lambda;               // the dominant eigenvalue
    double netReproductiveRate;  // R0
    double generationTime;       // ln R0 / ln lambda
  };

  // Every eigenvalue of `a`, by balancing, reduction to Hessenberg form and the shifted QR
  // iteration. Throws std::runtime_error when the iteration does not converge, and
  // std::invalid_argument when `a` is not n x n.
  static std::vector<std::complex<double>> Eigenvalues(std::vector<double> a, size_t n);

  // The real part of the eigenvalue with the largest real part (popbio's lambda): for a
  // nonnegative matrix, its spectral radius. NaN for an empty matrix, one that holds a
  // value that is not finite, or one whose iteration does not converge.
  static double DominantEigenvalue(const std::vector<double>& a, size_t n);

  // The inverse of `a`, by Gauss-Jordan elimination with partial pivoting; empty when `a`
  // is singular (a pivot at most 1e-12 times the largest element).
  static std::vector<double> Inverse(std::vector<double> a, size_t n);

  // lambda; R0, the dominant eigenvalue of F (I - T)^-1, where F is the first row of `a`
  // from its second column (the fecundities) and T = A - F; and the generation time,
  // ln R0 / ln lambda. R0 is NaN when I - T is singular; the generation time is NaN
  // when n = 1, when R0 is NaN or at most 0, or when lambda is 1 or at most 0.
  static Summary Summarise(const std::vector<double>& a, size_t n);
};

}  // namespace ternwick
