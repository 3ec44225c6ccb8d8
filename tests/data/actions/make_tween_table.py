#!/usr/bin/env python3
"""Writes tween_table.txt: the expected result of every easing curve at chosen inputs, as
the bit patterns of single-precision floats, for tests/unit/2d/ActionTweenFunctionTest.cpp.

The values are computed here without the engine and without any float library: every
single-precision operation is done exactly on rationals and rounded once to the nearest
float (ties to even), every double-precision step likewise to the nearest double, and
sin, cos, 2^x and pow are evaluated to 60 digits and then rounded, which is what a
correctly rounded single-precision function returns. The order of operations is the one
each curve is defined with.

Run from anywhere: python3 make_tween_table.py (writes beside itself).
"""

import decimal
import math
import os
import struct
from fractions import Fraction

decimal.getcontext().prec = 80
D = decimal.Decimal

# ---------------------------------------------------------------------------
# Exact rounding to single and double precision
# ---------------------------------------------------------------------------


def _round_binary(x, mantissa_bits, min_exponent, max_exponent):
    """x (finite, rational) rounded to the nearest binary float of the given format."""
    if x == 0:
        return x if isinstance(x, float) else 0.0  # a float zero keeps its sign
    x = Fraction(x)
    sign = -1.0 if x < 0 else 1.0
    a = abs(x)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** e > a:
        e -= 1
    e = max(e, min_exponent)
    quantum = Fraction(2) ** (e - (mantissa_bits - 1))
    rounded = round(a / quantum) * quantum  # round() on a Fraction breaks ties to even
    if rounded >= Fraction(2) ** (max_exponent + 1):
        return sign * math.inf
    return sign * float(rounded)


def f32(x):
    if isinstance(x, float) and not math.isfinite(x):
        return x
    return _round_binary(x, 24, -126, 127)


def f64(x):
    if isinstance(x, float) and not math.isfinite(x):
        return x
    return _round_binary(x, 53, -1022, 1023)


def _special(a, b, op):
    """IEEE results of an operation with a non-finite operand or a division by zero."""
    if op == "/" and b == 0:
        if math.isnan(a) or a == 0:
            return math.nan
        return math.copysign(math.inf, a) * math.copysign(1.0, b)
    return {"+": a + b, "-": a - b, "*": a * b, "/": a / b if b != 0 else math.nan}[op]


def _zero_sign(a, b, operation):
    """The sign of an exact zero result: a product or quotient takes the sign of its
    operands, a sum is -0 only when both addends are -0 (a difference: a and -b)."""
    if operation in "*/":
        return math.copysign(1.0, a) * math.copysign(1.0, b)
    b = -b if operation == "-" else b
    return -1.0 if math.copysign(1.0, a) < 0 and math.copysign(1.0, b) < 0 else 1.0


def op(rounder, a, b, operation):
    if not (math.isfinite(a) and math.isfinite(b)) or (operation == "/" and b == 0):
        return rounder(_special(a, b, operation))
    fa, fb = Fraction(a), Fraction(b)
    exact = {"+": fa + fb, "-": fa - fb, "*": fa * fb, "/": fa / fb if fb != 0 else None}[operation]
    if exact == 0:
        return math.copysign(0.0, _zero_sign(a, b, operation))
    return rounder(exact)


# Single-precision arithmetic on Python floats that hold single-precision values.
def add(a, b):
    return op(f32, a, b, "+")


def sub(a, b):
    return op(f32, a, b, "-")


def mul(a, b):
    return op(f32, a, b, "*")


def div(a, b):
    return op(f32, a, b, "/")


def neg(a):
    return -a


# Double-precision steps.
def dadd(a, b):
    return op(f64, a, b, "+")


def dsub(a, b):
    return op(f64, a, b, "-")


def dmul(a, b):
    return op(f64, a, b, "*")


# ---------------------------------------------------------------------------
# Elementary functions, to 60 digits, then rounded
# ---------------------------------------------------------------------------


def _pi():
    # 16 atan(1/5) - 4 atan(1/239)
    def atan_inv(n):
        x = D(1) / n
        x2 = x * x
        term, total, k = x, x, 1
        while True:
            term *= -x2
            k += 2
            delta = term / k
            if abs(delta) < D(10) ** -90:
                return total
            total += delta

    return 16 * atan_inv(5) - 4 * atan_inv(239)


PI = _pi()


def _sin_cos(x):
    """(sin x, cos x) for a finite x given as a float."""
    r = D(Fraction(x).numerator) / D(Fraction(x).denominator)
    two_pi = 2 * PI
    r = r - two_pi * (r / two_pi).to_integral_value(rounding=decimal.ROUND_FLOOR)
    term, s, k = r, r, 1
    while abs(term) > D(10) ** -75:
        term *= -r * r / ((k + 1) * (k + 2))
        s += term
        k += 2
    term, c, k = D(1), D(1), 0
    while abs(term) > D(10) ** -75:
        term *= -r * r / ((k + 1) * (k + 2))
        c += term
        k += 2
    return s, c


def _decimal_to_fraction(d):
    return Fraction(d)


def sinf(x):
    if not math.isfinite(x):
        return math.nan
    return f32(_decimal_to_fraction(_sin_cos(x)[0]))


def cosf(x):
    if not math.isfinite(x):
        return math.nan
    return f32(_decimal_to_fraction(_sin_cos(x)[1]))


def _exp_decimal(y):
    return y.exp()


def exp2f(x):
    if math.isnan(x):
        return x
    if math.isinf(x):
        return math.inf if x > 0 else 0.0
    if x == int(x):
        return f32(Fraction(2) ** int(x))
    r = D(Fraction(x).numerator) / D(Fraction(x).denominator)
    return f32(_decimal_to_fraction(_exp_decimal(r * D(2).ln())))


def powf(x, y):
    """Single-precision pow for finite or infinite x and y."""
    if math.isnan(x) or math.isnan(y):
        return 1.0 if x == 1.0 else math.nan
    if y == 0 or x == 1:
        return 1.0
    if math.isinf(y):
        if x == 1:
            return 1.0
        return (0.0 if abs(x) < 1 else math.inf) if y > 0 else (math.inf if abs(x) < 1 else 0.0)
    if x == 0:
        return 0.0 if y > 0 else math.inf
    if y == int(y):
        return f32(Fraction(x) ** int(y))
    if x < 0:
        return math.nan  # a negative base has no real fractional power
    rx = D(Fraction(x).numerator) / D(Fraction(x).denominator)
    ry = D(Fraction(y).numerator) / D(Fraction(y).denominator)
    return f32(_decimal_to_fraction(_exp_decimal(ry * rx.ln())))


def dsqrt(x):
    """Double-precision square root of a double value."""
    if x < 0 or math.isnan(x):
        return math.nan
    if x == 0 or math.isinf(x):
        return x
    r = D(Fraction(x).numerator) / D(Fraction(x).denominator)
    return f64(_decimal_to_fraction(r.sqrt()))


def sqrtf(x):
    return f32(dsqrt(x)) if math.isfinite(x) and x >= 0 else dsqrt(x)


# ---------------------------------------------------------------------------
# The curves, one operation at a time
# ---------------------------------------------------------------------------

F_PI = f32(math.pi)
F_HALF_PI = f32(math.pi / 2)
OVERSHOOT = f32(1.70158)
OVERSHOOT_1 = add(OVERSHOOT, 1.0)
OVERSHOOT_IO = mul(OVERSHOOT, f32(1.525))
OVERSHOOT_IO_1 = add(OVERSHOOT_IO, 1.0)
BOUNCE = f32(7.5625)


def sineEaseIn(t):
    return sub(1.0, cosf(mul(t, F_HALF_PI)))


def sineEaseOut(t):
    return sinf(mul(t, F_HALF_PI))


def sineEaseInOut(t):
    return mul(sub(cosf(mul(t, F_PI)), 1.0), -0.5)


def quadraticIn(t):
    return mul(t, t)


def quadraticOut(t):
    return neg(mul(sub(t, 2.0), t))


def quadraticInOut(t):
    u = add(t, t)
    if u < 1:
        return mul(mul(u, u), 0.5)
    w = sub(u, 1.0)
    return mul(sub(mul(w, sub(w, 2.0)), 1.0), -0.5)


def cubicEaseIn(t):
    return mul(mul(t, t), t)


def cubicEaseOut(t):
    w = sub(t, 1.0)
    return add(mul(w, mul(w, w)), 1.0)


def cubicEaseInOut(t):
    u = add(t, t)
    if u < 1:
        return mul(u, mul(u, mul(u, 0.5)))
    w = sub(u, 2.0)
    return mul(add(mul(w, mul(w, w)), 2.0), 0.5)


def quartEaseIn(t):
    return mul(mul(mul(t, t), t), t)


def quartEaseOut(t):
    w = sub(t, 1.0)
    return neg(sub(mul(w, mul(w, mul(w, w))), 1.0))


def quartEaseInOut(t):
    u = add(t, t)
    if u < 1:
        return mul(u, mul(u, mul(u, mul(u, 0.5))))
    w = sub(u, 2.0)
    return mul(sub(mul(w, mul(w, mul(w, w))), 2.0), -0.5)


def quintEaseIn(t):
    return mul(mul(mul(mul(t, t), t), t), t)


def quintEaseOut(t):
    w = sub(t, 1.0)
    return add(mul(w, mul(w, mul(w, mul(w, w)))), 1.0)


def quintEaseInOut(t):
    u = add(t, t)
    if u < 1:
        return mul(u, mul(u, mul(u, mul(u, mul(u, 0.5)))))
    w = sub(u, 2.0)
    return mul(add(mul(w, mul(w, mul(w, mul(w, w)))), 2.0), 0.5)


def expoEaseIn(t):
    if t == 0:
        return 0.0
    return sub(exp2f(mul(sub(t, 1.0), 10.0)), f32(0.001))


def expoEaseOut(t):
    if t == 1:
        return 1.0
    return sub(1.0, exp2f(mul(t, -10.0)))


def expoEaseInOut(t):
    u = add(t, t)
    if u < 1:
        return mul(exp2f(mul(sub(u, 1.0), 10.0)), 0.5)
    return mul(sub(2.0, exp2f(mul(sub(u, 1.0), -10.0))), 0.5)


def circEaseIn(t):
    v = sub(1.0, mul(t, t))
    return neg(f32(dsub(dsqrt(v), 1.0)))


def circEaseOut(t):
    w = sub(t, 1.0)
    return sqrtf(sub(1.0, mul(w, w)))


def circEaseInOut(t):
    u = add(t, t)
    if u < 1:
        return f32(dmul(dsub(dsqrt(sub(1.0, mul(u, u))), 1.0), -0.5))
    w = sub(u, 2.0)
    return f32(dmul(dadd(dsqrt(sub(1.0, mul(w, w))), 1.0), 0.5))


def elasticEaseIn(t, period):
    if t == 0 or t == 1:
        return t
    w = sub(t, 1.0)
    angle = div(mul(mul(add(w, mul(period, -0.25)), neg(F_PI)), 2.0), period)
    return mul(exp2f(mul(w, 10.0)), sinf(angle))


def elasticEaseOut(t, period):
    if t == 0 or t == 1:
        return t
    angle = div(mul(mul(add(t, mul(period, -0.25)), F_PI), 2.0), period)
    return add(mul(exp2f(mul(t, -10.0)), sinf(angle)), 1.0)


def elasticEaseInOut(t, period):
    if t == 0 or t == 1:
        return t
    q = period if period != 0 else mul(f32(0.3), f32(1.5))
    w = sub(mul(t, 2.0), 1.0)
    s = mul(q, 0.25)
    angle = div(mul(mul(sub(w, s), F_PI), 2.0), q)
    if w < 0:
        return mul(mul(exp2f(mul(w, 10.0)), -0.5), sinf(angle))
    return add(mul(mul(exp2f(mul(w, -10.0)), sinf(angle)), 0.5), 1.0)


def backEaseIn(t):
    return mul(mul(t, t), sub(mul(t, OVERSHOOT_1), OVERSHOOT))


def backEaseOut(t):
    w = sub(t, 1.0)
    return add(mul(mul(w, w), add(mul(w, OVERSHOOT_1), OVERSHOOT)), 1.0)


def backEaseInOut(t):
    u = add(t, t)
    if u < 1:
        return mul(mul(mul(u, u), sub(mul(u, OVERSHOOT_IO_1), OVERSHOOT_IO)), 0.5)
    w = sub(u, 2.0)
    return add(mul(mul(mul(w, w), add(mul(w, OVERSHOOT_IO_1), OVERSHOOT_IO)), 0.5), 1.0)


def bounceTime(t):
    # Thresholds compared in double precision; offsets are their single-precision values.
    if t < 1 / 2.75:
        return mul(mul(t, BOUNCE), t)
    if t < 2 / 2.75:
        w, top = sub(t, f32(1.5 / 2.75)), 0.75
    elif t < 2.5 / 2.75:
        w, top = sub(t, f32(2.25 / 2.75)), 0.9375
    else:
        w, top = sub(t, f32(2.625 / 2.75)), 0.984375
    return add(mul(w, mul(w, BOUNCE)), top)


def bounceEaseIn(t):
    return sub(1.0, bounceTime(sub(1.0, t)))


def bounceEaseOut(t):
    return bounceTime(t)


def bounceEaseInOut(t):
    if t < 0.5:
        return mul(sub(1.0, bounceTime(sub(1.0, mul(t, 2.0)))), 0.5)
    return add(mul(bounceTime(sub(mul(t, 2.0), 1.0)), 0.5), 0.5)


def easeIn(t, rate):
    return powf(t, rate)


def easeOut(t, rate):
    return powf(t, div(1.0, rate))


def easeInOut(t, rate):
    u = add(t, t)
    if u < 1:
        return mul(powf(u, rate), 0.5)
    return add(mul(powf(sub(2.0, u), rate), -0.5), 1.0)


def bezieratFunction(a, b, c, d, t):
    m = sub(1.0, t)
    inner = add(mul(mul(mul(t, 3.0), mul(m, m)), b), mul(powf(m, 3.0), a))
    return add(mul(powf(t, 3.0), d), add(mul(mul(m, mul(mul(t, t), 3.0)), c), inner))


def customEase(t, params):
    if params is None:
        return t
    y0, y1, y2, y3 = params[1], params[3], params[5], params[7]
    m = sub(1.0, t)
    k0 = mul(m, mul(m, mul(m, y0)))
    k1 = mul(m, mul(m, mul(mul(y1, 3.0), t)))
    k2 = mul(m, mul(mul(mul(y2, 3.0), t), t))
    k3 = mul(mul(mul(y3, t), t), t)
    return add(k3, add(add(k0, k1), k2))


ONE_ARGUMENT = [
    sineEaseIn, sineEaseOut, sineEaseInOut, quadraticIn, quadraticOut, quadraticInOut,
    cubicEaseIn, cubicEaseOut, cubicEaseInOut, quartEaseIn, quartEaseOut, quartEaseInOut,
    quintEaseIn, quintEaseOut, quintEaseInOut, expoEaseIn, expoEaseOut, expoEaseInOut,
    circEaseIn, circEaseOut, circEaseInOut, backEaseIn, backEaseOut, backEaseInOut,
    bounceTime, bounceEaseIn, bounceEaseOut, bounceEaseInOut,
]
# Code -> curve of tweenTo; None marks the elastic codes, which take the period.
BY_CODE = {
    1: sineEaseIn, 2: sineEaseOut, 3: sineEaseInOut, 4: quadraticIn, 5: quadraticOut,
    6: quadraticInOut, 7: cubicEaseIn, 8: cubicEaseOut, 9: cubicEaseInOut, 10: quartEaseIn,
    11: quartEaseOut, 12: quartEaseInOut, 13: quintEaseIn, 14: quintEaseOut, 15: quintEaseInOut,
    16: expoEaseIn, 17: expoEaseOut, 18: expoEaseInOut, 19: circEaseIn, 20: circEaseOut,
    21: circEaseInOut, 25: backEaseIn, 26: backEaseOut, 27: backEaseInOut, 28: bounceEaseIn,
    29: bounceEaseOut, 30: bounceEaseInOut,
}
ELASTIC_BY_CODE = {22: elasticEaseIn, 23: elasticEaseOut, 24: elasticEaseInOut}


def tweenTo(t, code, params):
    if code == -1:
        return customEase(t, params)
    if code == 0:
        return t
    if code in ELASTIC_BY_CODE:
        period = params[0] if params is not None else f32(0.3)
        return ELASTIC_BY_CODE[code](t, period)
    return BY_CODE.get(code, sineEaseInOut)(t)


# ---------------------------------------------------------------------------
# Inputs and output
# ---------------------------------------------------------------------------

TIMES = [f32(x) for x in (
    0.0, 1.0, 0.5, 0.001, 0.05, 0.1, 0.2, 0.25, 1 / 3, 0.3, 0.4, 0.45, 0.55, 0.6, 2 / 3,
    0.7, 0.75, 0.8, 0.9, 0.95, 0.999,
    # around the bounce thresholds 1/2.75, 2/2.75, 2.5/2.75 and their mirrors
    0.36, 0.3636363, 0.3636364, 0.7272727, 0.7272728, 0.9090909, 0.909091, 0.6363636, 0.0909091,
    # outside [0, 1]: the curves are not clamped
    -0.25, 1.25,
)]
PERIODS = [f32(x) for x in (0.3, 0.45, 0.1, 0.5)]
RATES = [f32(x) for x in (2.0, 3.0, 0.5, 2.5, 1.7)]
BEZIERS = [tuple(f32(v) for v in row) for row in ((0, 0.2, 0.8, 1), (1, 0.8, 0.2, 0), (0.3, -1.2, 2.5, 0.7))]
# Eight floats each: (x, y) of four control points; the x values must not matter.
CUSTOM = [
    [f32(v) for v in (0, 0, 0.25, 0, 0.75, 1, 1, 1)],
    [f32(v) for v in (9, 0.2, -3, -0.5, 7, 1.7, 0.5, 0.9)],
]


def bits(value):
    if math.isnan(value):
        return "nan"
    return "%08x" % struct.unpack("<I", struct.pack("<f", value))[0]


def row(name, expected, *arguments):
    return " ".join([name, bits(expected)] + [bits(a) if isinstance(a, float) else str(a) for a in arguments])


def rows():
    for curve in ONE_ARGUMENT:
        for t in TIMES:
            yield row(curve.__name__, curve(t), t)
    for curve in (elasticEaseIn, elasticEaseOut, elasticEaseInOut):
        for period in PERIODS + [0.0]:
            for t in TIMES:
                yield row(curve.__name__, curve(t, period), t, period)
    for curve in (easeIn, easeOut, easeInOut):
        for rate in RATES:
            for t in TIMES:
                yield row(curve.__name__, curve(t, rate), t, rate)
    for t in TIMES[:4]:
        yield row("easeOut", easeOut(t, 0.0), t, 0.0)
    for a, b, c, d in BEZIERS:
        for t in TIMES:
            yield row("bezieratFunction", bezieratFunction(a, b, c, d, t), a, b, c, d, t)
    for t in TIMES:
        yield row("customEase", customEase(t, None), t, 0)
        for params in CUSTOM:
            yield row("customEase", customEase(t, params), t, 8, *params)
    # tweenTo: every code and two beyond each end, without parameters, and the codes that
    # read parameters with them.
    for code in range(-3, 33):
        for t in (f32(0.3), f32(0.75)):
            params = CUSTOM[1] if code == -1 else None
            count = 0 if params is None else len(params)
            yield row("tweenTo", tweenTo(t, code, params), t, code, count, *(params or []))
    for code in ELASTIC_BY_CODE:
        for period in (f32(0.45), 0.0):
            for t in (f32(0.3), f32(0.75)):
                yield row("tweenTo", tweenTo(t, code, [period]), t, code, 1, period)


def main():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tween_table.txt")
    with open(path, "w") as out:
        out.write("# Written by make_tween_table.py: name expected arguments..., floats as IEEE\n")
        out.write("# single-precision bit patterns in hex (\"nan\": any NaN); tweenTo: time code\n")
        out.write("# count params...; customEase: time count params... (count 0: no array).\n")
        for line in rows():
            out.write(line + "\n")


if __name__ == "__main__":
    main()
