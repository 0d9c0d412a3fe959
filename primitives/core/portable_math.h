// The transcendental functions the pixel code calls. Every build (native,
// win64, i686) runs this one implementation, so results never depend on the
// platform's own libm.
#pragma once

namespace tw::pm {

double Exp(double x);
double Log(double x);
double Pow(double x, double y);
double Sin(double x);
double Cos(double x);
double Atan2(double y, double x);

}  // namespace tw::pm
