// 5 x 5 colour matrices: the composition behind the effects' colour controls.
// A matrix acts on the row vector (x0, x1, x2, x3, 1): out[j] = sum over r of
// x[r] * M[r][j] + M[4][j]; channels 0..2 in format-0 order, 3 alpha.
// All arithmetic is single precision with each product taken exactly and the
// running sum rounded to float after every addition, so results are the same
// on every build.
#pragma once

namespace tw {

struct ColorMatrix5 {
  float m[5][5];
};

ColorMatrix5 IdentityColorMatrix();

// pre: M := L x M; otherwise M := M x L. Columns 0..3 only; column 4 of M stays.
void MultiplyColorMatrix(const ColorMatrix5& l, ColorMatrix5* m, bool pre);
// M := M x diag(s0, s1, s2, s3, 1).
void ScaleColorMatrix(ColorMatrix5* m, float s0, float s1, float s2, float s3);
// M := T x M, T the identity whose row 4 holds (t2, t1, t0, t3) in columns 0..3.
void TranslateColorMatrix(ColorMatrix5* m, float t0, float t1, float t2, float t3);
// M := S x M, S the saturation matrix with luminance weights 0.3086, 0.6094, 0.082.
void SaturateColorMatrix(ColorMatrix5* m, float s);
// Rotation in the plane of channels a and b by `degrees`; pre or post.
void RotateColorMatrix(int a, int b, ColorMatrix5* m, float degrees, bool pre);
// The identity with [1][0] = r; pre or post.
void ShearColorMatrix(ColorMatrix5* m, float r, bool pre);
// w := w x M for the four channels (w0..w3, 1).
void TransformColorVector(const ColorMatrix5& m, float w[4]);
// Rotates hue by `degrees` about the luminance axis.
void RotateHueColorMatrix(ColorMatrix5* m, float degrees);

}  // namespace tw
