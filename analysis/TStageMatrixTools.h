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
    double netReproductiveRate;  // R0 (NaN when the survivals' spectral radius is 1 or more)
    double generationTime;       // the mean age of the parents: lambda (v w) / (v F w)
    double generationTimeR0;     // ln R0 / ln lambda
    double survivalRadius;       // the spectral radius of T, the survivals
    double dampingRatio;         // lambda / |lambda2|, lambda2 the next largest in modulus
    std::vector<bool> fecundity;            // n x n: whether an element is taken as F
    std::vector<double> stableStage;        // w, summing to 1 (empty when not found)
    std::vector<double> reproductiveValue;  // v, its first element 1 (popbio's scale)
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

  // Inverse with the pivot test at `tolerance` times the largest element (0: only an
  // exact zero pivot is singular).
  static std::vector<double> InverseWithin(std::vector<double> a, size_t n, double tolerance);

  // Which elements of an n x n matrix are fecundities: those whose element of the file's
  // "Constraints Matrix" (n x n, row by row) is 0, the modeller's own split, which the
  // program simulates by; without constraints, popbio's default, the first row from the
  // second column.
  static std::vector<bool> FecundityMask(const std::vector<double>& constraints, size_t n);

  // lambda; the split A = T + F by `fecundity` (FecundityMask); R0, the dominant
  // eigenvalue of F (I - T)^-1, which exists only when the spectral radius of T is below
  // 1 (else NaN); the right and left eigenvectors w and v of lambda (the stable stage
  // distribution and the reproductive values); the generation time as the mean age of
  // the parents of the current cohort, lambda (v . w) / (v . F w) (Bienvenu & Legendre
  // 2015; the IUCN guidelines' generation length), and as ln R0 / ln lambda (popbio's);
  // and the damping ratio. A number that cannot be computed is NaN: the generation times
  // for n = 1, lambda of 1 or at most 0, R0 of 0 or less, or v F w of 0.
  static Summary Summarise(const std::vector<double>& a, size_t n,
                           const std::vector<bool>& fecundity);
  // Summarise with popbio's default split.
  static Summary Summarise(const std::vector<double>& a, size_t n);

  // The eigenvector of `a` (n x n) for its simple real eigenvalue `value`, by inverse
  // iteration; of the transpose when `left`. Scaled to sum to 1 (signs made positive);
  // empty when it is not found.
  static std::vector<double> Eigenvector(const std::vector<double>& a, size_t n, double value,
                                         bool left);

  // The sensitivity of lambda to each element, v_i w_j / (v . w), and its elasticity,
  // a_ij s_ij / lambda, row by row (empty when w or v is).
  static void Sensitivities(const std::vector<double>& a, size_t n, const Summary& summary,
                            std::vector<double>& sensitivity, std::vector<double>& elasticity);
};

}  // namespace ternwick
