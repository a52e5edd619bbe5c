// Gauss–Jordan inversion shared by cMatrix33 and cMatrix44 (internal to Kiln).
//
// Rules: partial pivoting where a later row replaces the pivot candidate only
// when its magnitude is strictly larger (ties keep the upper row); no
// tolerance, so a nearly singular matrix is inverted; a pivot of exactly 0
// stops the inversion and the caller sets the identity.
#pragma once

#include <cmath>

namespace KilnDetail {

// Inverts the N × N row-major matrix in place; false when it is singular
// (the matrix is then left in an unspecified state).
template <int N>
bool GaussJordanInvert(float (&m)[N][N]) {
  float inverse[N][N];
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) inverse[i][j] = i == j ? 1.0f : 0.0f;

  for (int column = 0; column < N; ++column) {
    int pivot = column;
    float best = std::fabs(m[column][column]);
    for (int r = column + 1; r < N; ++r) {
      const float magnitude = std::fabs(m[r][column]);
      if (magnitude > best) {
        best = magnitude;
        pivot = r;
      }
    }
    if (pivot != column) {
      for (int j = 0; j < N; ++j) {
        const float a = m[column][j];
        m[column][j] = m[pivot][j];
        m[pivot][j] = a;
        const float b = inverse[column][j];
        inverse[column][j] = inverse[pivot][j];
        inverse[pivot][j] = b;
      }
    }
    const float p = m[column][column];
    if (p == 0.0f) return false;
    for (int j = 0; j < N; ++j) {
      m[column][j] /= p;
      inverse[column][j] /= p;
    }
    for (int r = 0; r < N; ++r) {
      if (r == column) continue;
      const float factor = m[r][column];
      if (factor == 0.0f) continue;
      for (int j = 0; j < N; ++j) {
        m[r][j] -= factor * m[column][j];
        inverse[r][j] -= factor * inverse[column][j];
      }
    }
  }
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) m[i][j] = inverse[i][j];
  return true;
}

}  // namespace KilnDetail
