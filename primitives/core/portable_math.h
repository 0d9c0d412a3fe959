// The transcendental functions the pixel code calls. Every build (native,
// win64, i686) runs this one implementation, so results never depend on the
// platform's own libm: IEEE double operations only, no libm call, no x87.
// Results are faithfully rounded (less than one ulp from the exact value) over
// the whole double range, subnormals included; special values (NaN, +-inf,
// +-0, overflow, underflow, pow's cases) are those of C99's Annex F.
#pragma once

namespace tw::pm {

double Exp(double x);
double Log(double x);
double Pow(double x, double y);
double Sin(double x);
double Cos(double x);
double Atan2(double y, double x);

}  // namespace tw::pm
