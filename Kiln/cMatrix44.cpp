// cMatrix44: inversion and the rotation applied before the matrix.
#include "Kiln/cMatrix44.h"

#include "Kiln/MatrixInvert.h"

// Inverts the matrix in a scratch array, copying it back on success and falling back to the
// identity on failure, and rotates the upper-left block while leaving row 3 and the w column as
// they were.
bool cMatrix44::Invert() {
  float m[4][4];
  for (int i = 0; i < 4; ++i) {
    m[i][0] = row[i].x;
    m[i][1] = row[i].y;
    m[i][2] = row[i].z;
    m[i][3] = row[i].w;
  }
  if (!KilnDetail::GaussJordanInvert<4>(m)) {
    SetIdentity();
    return false;
  }
  for (int i = 0; i < 4; ++i) row[i] = {m[i][0], m[i][1], m[i][2], m[i][3]};
  return true;
}

void cMatrix44::PreRotate(const cMatrix33& m) {
  const cMatrix33 block(row[0].XYZ(), row[1].XYZ(), row[2].XYZ());
  const cMatrix33 rotated = m * block;
  for (int i = 0; i < 3; ++i) row[i] = {rotated.row[i], row[i].w};
}
