/*
 * Builds 5 x 5 colour matrices and combines them in single precision. Each helper starts an
 * elementary matrix from the identity and folds it into the caller's matrix through
 * MultiplyColorMatrix, either before it or after it. Accumulate rounds the running sum once per
 * term, so the fixed order of the loops decides the last bit of every entry. RotateHueColorMatrix
 * builds a change of basis and its inverse from rotations and a shear, then puts a hue rotation
 * between them.
 */
#include "effects/engine/routines/color_matrix.h"

#include "primitives/core/portable_math.h"

namespace tw {

namespace {

// Adds the exact product p * q to a float running sum, rounding once.
float Accumulate(float sum, float p, float q) {
  // A float has a 24-bit significand, so the product of two floats is exact in double; only the
  // final cast rounds.
  return static_cast<float>(static_cast<double>(sum) + static_cast<double>(p) * q);
}

}  // namespace

ColorMatrix5 IdentityColorMatrix() {
  ColorMatrix5 id{};
  for (int i = 0; i < 5; ++i) id.m[i][i] = 1.0f;
  return id;
}

void MultiplyColorMatrix(const ColorMatrix5& l, ColorMatrix5* m, bool pre) {
  // Both operands are copied before m is written, so l may be *m itself.
  const ColorMatrix5 p = pre ? l : *m;
  const ColorMatrix5 q = pre ? *m : l;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 5; ++k) sum = Accumulate(sum, p.m[i][k], q.m[k][j]);
      m->m[i][j] = sum;
    }
}

void ScaleColorMatrix(ColorMatrix5* m, float s0, float s1, float s2, float s3) {
  ColorMatrix5 d = IdentityColorMatrix();
  d.m[0][0] = s0, d.m[1][1] = s1, d.m[2][2] = s2, d.m[3][3] = s3;
  MultiplyColorMatrix(d, m, false);
}

void TranslateColorMatrix(ColorMatrix5* m, float t0, float t1, float t2, float t3) {
  ColorMatrix5 t = IdentityColorMatrix();
  // The channel order is reversed, so t0 lands in column 2.
  t.m[4][0] = t2, t.m[4][1] = t1, t.m[4][2] = t0, t.m[4][3] = t3;
  MultiplyColorMatrix(t, m, true);
}

void SaturateColorMatrix(ColorMatrix5* m, float s) {
  const float u = static_cast<float>(1.0 - s);
  // For example, s = 0 gives u = 1 and every output 0.3086 x0 + 0.6094 x1 + 0.082 x2, a grey; s =
  // 1 gives the identity.
  const float t[3] = {static_cast<float>(0.3086f * static_cast<double>(u)),
                      static_cast<float>(0.6094f * static_cast<double>(u)),
                      static_cast<float>(0.082f * static_cast<double>(u))};
  ColorMatrix5 l = IdentityColorMatrix();
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      l.m[row][col] = row == col ? static_cast<float>(static_cast<double>(t[row]) + s) : t[row];
  MultiplyColorMatrix(l, m, true);
}

void RotateColorMatrix(int a, int b, ColorMatrix5* m, float degrees, bool pre) {
  const float phi = static_cast<float>(degrees * 0.017453292);
  const float c = static_cast<float>(pm::Cos(static_cast<double>(phi)));
  const float s = static_cast<float>(pm::Sin(static_cast<double>(phi)));
  ColorMatrix5 r = IdentityColorMatrix();
  // Negating degrees flips only the sign of s, which gives the inverse rotation.
  r.m[a][a] = c, r.m[b][b] = c, r.m[a][b] = s, r.m[b][a] = -s;
  MultiplyColorMatrix(r, m, pre);
}

void ShearColorMatrix(ColorMatrix5* m, float r, bool pre) {
  ColorMatrix5 sh = IdentityColorMatrix();
  sh.m[1][0] = r;
  MultiplyColorMatrix(sh, m, pre);
}

void TransformColorVector(const ColorMatrix5& m, float w[4]) {
  float out[4];
  for (int i = 0; i < 4; ++i) {
    // The sum starts from the constant row and then adds x0 to x3 in order, which fixes the
    // rounding.
    float sum = Accumulate(m.m[4][i], w[0], m.m[0][i]);
    for (int r = 1; r < 4; ++r) sum = Accumulate(sum, w[r], m.m[r][i]);
    out[i] = sum;
  }
  // The results are written back only after all four are formed, so each output reads the original
  // w.
  for (int i = 0; i < 4; ++i) w[i] = out[i];
}

void RotateHueColorMatrix(ColorMatrix5* m, float degrees) {
  // Turn the luminance axis onto channel 1, shear it upright, rotate about it,
  // and undo the first two steps.
  ColorMatrix5 a = IdentityColorMatrix();
  RotateColorMatrix(0, 1, &a, 45.0f, false);
  RotateColorMatrix(2, 0, &a, -35.0f, true);
  float w[4] = {0.082f, 0.6094f, 0.3086f, 1.0f};
  TransformColorVector(a, w);
  const float r = static_cast<float>(static_cast<double>(w[0]) / w[2]);
  ShearColorMatrix(&a, r, true);

  // b is R(0,1,-45) x R(2,0,35) x Sh(-r), each factor undoing one of a's in reverse order, so a x
  // b is the identity.
  ColorMatrix5 b = IdentityColorMatrix();
  ShearColorMatrix(&b, -r, false);
  RotateColorMatrix(2, 0, &b, 35.0f, true);
  RotateColorMatrix(0, 1, &b, -45.0f, true);

  MultiplyColorMatrix(a, m, true);
  // This rotation acts only on channels 1 and 2 and leaves channel 0 as it is.
  RotateColorMatrix(1, 2, m, degrees, true);
  MultiplyColorMatrix(b, m, true);
}

}  // namespace tw
