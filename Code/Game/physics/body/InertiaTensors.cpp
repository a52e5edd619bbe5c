// Inertia tensors of simple solids.
#include "physics/body/InertiaTensors.h"

namespace {

cMatrix33 Diagonal(float xx, float yy, float zz) { return {{xx, 0, 0}, {0, yy, 0}, {0, 0, zz}}; }
float AtLeastOne(float x) { return x < 1.0f ? 1.0f : x; }

}  // namespace

void MakeBoxInertia(cMatrix33& out, float mass, float a, float b, float c) {
  const float aa = AtLeastOne(a * a), bb = AtLeastOne(b * b), cc = AtLeastOne(c * c);
  const float k = mass / 12.0f;
  out = Diagonal(k * (bb + cc), k * (aa + cc), k * (aa + bb));
}

void MakeCylinderInertia(cMatrix33& out, float mass, float r, float h) {
  const float side = mass * (h * h / 12.0f + r * r / 4.0f);
  out = Diagonal(side, side, mass * r * r / 2.0f);
}

void MakeCylinderInertiaX(cMatrix33& out, float mass, float a, float b, float h) {
  const float side = mass * (h * h / 12.0f + b * b / 4.0f);
  out = Diagonal(mass * (a * a + b * b) * h * h / 2.0f, side, side);
}

void AddPointMassInertia(cMatrix33& inout, float mass, const cVector3& p) {
  inout.row[0].x += mass * (p.y * p.y + p.z * p.z);
  inout.row[1].y += mass * (p.x * p.x + p.z * p.z);
  inout.row[2].z += mass * (p.x * p.x + p.y * p.y);
  // Products of inertia are subtracted: adding them would make the moment
  // about the axis through the point the largest instead of zero.
  const float xy = mass * p.x * p.y, xz = mass * p.x * p.z, yz = mass * p.y * p.z;
  inout.row[0].y -= xy;
  inout.row[1].x -= xy;
  inout.row[0].z -= xz;
  inout.row[2].x -= xz;
  inout.row[1].z -= yz;
  inout.row[2].y -= yz;
}
