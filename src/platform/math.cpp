/*
 * Implements the engine's math: scalar helpers, vectors, quaternions, matrices, planes and frustum
 * tests, keyframe curves and random numbers. Angles are passed and returned in degrees and turned
 * into radians for the trigonometry. Matrices act on column vectors, with translation in the last
 * column, and the projection, frustum and quaternion code depends on that layout. Curves sort
 * their keys on construction, which Evaluate needs for its binary search. The random functions all
 * draw from one shared generator state, so each draw shifts the sequence for later callers.
 */
#include "platform/math.h"

#include "platform/json.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>

namespace Engine {

// ---------------------------------------------------------------- scalars

namespace {

template <class T>
T RoundHalfEven(T v) {
    T f = std::floor(v);
    T d = v - f;
    if (d > T(0.5)) return f + 1;
    if (d < T(0.5)) return f;
    return std::fmod(f, T(2)) == 0 ? f : f + 1;
}

// Converting a float outside the int range is undefined, so such values are caught before the
// cast. The limits are exact powers of two because INT_MAX itself has no float representation. NaN
// becomes 0.
int SaturateToInt(float integral) {
    if (std::isnan(integral)) return 0;
    if (integral >= 2147483648.0f) return INT_MAX;
    if (integral <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(integral);
}

}  // namespace

namespace Mathf {

bool Approximately(float a, float b) {
    // The tolerance grows with the larger magnitude, so 1000 accepts a difference just under
    // 0.001. Near zero that term vanishes and the Epsilon term takes over.
    return std::fabs(b - a) < Max(1e-6f * Max(std::fabs(a), std::fabs(b)), Epsilon * 8);
}

// Using floor rather than fmod keeps negative input in range: for t = -30 and length 360 the floor
// is -1, giving 330. The clamp absorbs rounding at the ends.
float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }

// Folds a sawtooth of twice the length into a triangle wave: with length 3, t = 4 gives 3 - |4 -
// 3| = 2, already on the way back.
float PingPong(float t, float length) { return length - std::fabs(Repeat(t, length * 2) - length); }

// Gives the shorter signed turn, above -180 and up to 180: from 350 to 10 is 20, and from 10 to
// 350 is 340 - 360 = -20.
float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

// The result is not wrapped: halfway from 350 to 10 is 360, not 0.
float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

// Lands exactly on the target once it is within reach, so repeated calls don't oscillate around
// it. A negative maxDelta fails the test and moves away from the target.
float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    // Within reach the caller gets target as passed in, which may be a full turn from current.
    // From 350 toward 10, a step of 30 returns 10, while a step of 5 returns 355.
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}

float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    // The cubic 3t² - 2t³ has zero slope at both ends; t = 0.25 becomes 0.1875 - 0.03125 =
    // 0.15625.
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

// Advances a critically damped spring by one time step. The caller must keep velocity between
// calls, as it is both read and updated here.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime) {
    // The lower bound keeps omega finite when smoothTime is zero or negative.
    smoothTime = Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // A rational approximation of exp(-x): at x = 1 it gives 1 / 2.715, about 0.368.
    float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float maxChange = maxSpeed * smoothTime;
    // Limiting the distance to the goal limits the speed. The goal then lies maxChange ahead of
    // current rather than at the real target.
    float change = Clamp(current - target, -maxChange, maxChange);
    float goal = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * k;
    float result = goal + (change + temp) * k;
    // True when the result has reached or passed the target, seen from current. Snapping and
    // clearing the velocity prevents overshoot and a swing back.
    if ((target - current > 0.0f) == (result > target)) {
        result = target;
        velocity = 0.0f;
    }
    return result;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime) {
    // Replaces the target with its equivalent nearest to current, so 350 toward 10 is damped
    // toward 370. The result is therefore not wrapped.
    return SmoothDamp(current, current + DeltaAngle(current, target), velocity, smoothTime, maxSpeed, deltaTime);
}

float Round(float v) { return RoundHalfEven(v); }

double Round(double v, int digits) {
    digits = std::clamp(digits, 0, 15);
    if (!std::isfinite(v)) return v;
    // Scales so the wanted digit becomes the units digit: 0.125 with 2 digits becomes 12.5, rounds
    // to the even 12 and returns 0.12.
    double p = std::pow(10.0, digits);
    return RoundHalfEven(v * p) / p;
}

int TruncateToInt(float v) { return SaturateToInt(std::trunc(v)); }
// Halves go to the even integer here too, so 2.5 gives 2, unlike the usual rounding away from
// zero.
int RoundToInt(float v) { return SaturateToInt(Round(v)); }
int FloorToInt(float v) { return SaturateToInt(std::floor(v)); }
int CeilToInt(float v) { return SaturateToInt(std::ceil(v)); }

}  // namespace Mathf

// ---------------------------------------------------------------- vectors

namespace {

// atan2 of the cross and dot products keeps small angles that acos of a
// float cosine would round to 0.
float UnsignedAngle(float dot, float crossLength, float sqrA, float sqrB) {
    // With a near-zero vector there is no direction to measure. The limit applies to the product
    // of the two lengths. Otherwise the lengths cancel in atan2, so the inputs need not be
    // normalized.
    if (std::sqrt(sqrA * sqrB) < 1e-15f) return 0.0f;
    return std::atan2(crossLength, dot) * Mathf::Rad2Deg;
}

// A unit vector perpendicular to the unit vector a.
Vector3 AnyPerpendicular(Vector3 a) {
    Vector3 p = Vector3::Cross(a, Vector3::Up());
    // The cross product vanishes when a is nearly parallel to up; a can't be parallel to right as
    // well, so the second try succeeds.
    if (p.SqrMagnitude() < 1e-6f) p = Vector3::Cross(a, Vector3::Right());
    return p.Normalized();
}

// Turns the unit vector a toward the unit vector b by the given degrees.
Vector3 TurnToward(Vector3 a, Vector3 b, float degrees) {
    Vector3 axis = Vector3::Cross(a, b);
    // Equal or opposite vectors define no turning plane, so an arbitrary perpendicular axis is
    // used.
    if (axis.SqrMagnitude() < 1e-12f) axis = AnyPerpendicular(a);
    return Quaternion::AngleAxis(degrees, axis) * a;
}

}  // namespace

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistance) {
    Vector2 to = target - current;
    float sq = to.SqrMagnitude();
    // The zero test protects the division below. The sign test is needed because squaring would
    // hide a negative maxDistance, which is meant to fall through and move away from the target.
    if (sq == 0 || (maxDistance >= 0 && sq <= maxDistance * maxDistance)) return target;
    return current + to / std::sqrt(sq) * maxDistance;
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
    // Comparing squares avoids a square root for vectors already short enough.
    if (v.SqrMagnitude() > maxLength * maxLength) return v.Normalized() * maxLength;
    return v;
}

float Vector2::Angle(Vector2 from, Vector2 to) {
    return UnsignedAngle(Dot(from, to), std::fabs(Cross(from, to)), from.SqrMagnitude(), to.SqrMagnitude());
}

float Vector2::SignedAngle(Vector2 from, Vector2 to) { return Angle(from, to) * Mathf::Sign(Cross(from, to)); }

// Direction and length are interpolated separately: the direction follows the arc between the
// vectors, and the length changes linearly.
Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) {
    t = Mathf::Clamp01(t);
    float la = a.Magnitude(), lb = b.Magnitude();
    // A vector this short has no reliable direction, so a straight blend is used.
    if (la < 1e-5f || lb < 1e-5f) return LerpUnclamped(a, b, t);
    Vector3 da = a / la, db = b / lb;
    float dot = Mathf::Clamp(Dot(da, db), -1.0f, 1.0f);
    float theta = std::acos(dot);
    Vector3 direction;
    // For nearly equal directions sin(theta) is close to 0 and dividing by it would lose
    // precision; over so small an arc a normalized blend is practically the same.
    if (theta < 1e-4f) {
        direction = LerpUnclamped(da, db, t).Normalized();
    } else if (dot < -0.9999f) {
        // Nearly opposite directions also bring sin(theta) close to 0, so the turn is made about
        // an explicit axis, which TurnToward chooses itself when the two are exactly opposite.
        direction = TurnToward(da, db, theta * t * Mathf::Rad2Deg);
    } else {
        float s = std::sin(theta);
        direction = (da * std::sin((1 - t) * theta) + db * std::sin(t * theta)) / s;
    }
    return direction * Mathf::LerpUnclamped(la, lb, t);
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistance) {
    Vector3 to = target - current;
    float sq = to.SqrMagnitude();
    if (sq == 0 || (maxDistance >= 0 && sq <= maxDistance * maxDistance)) return target;
    return current + to / std::sqrt(sq) * maxDistance;
}

// Limits the turn and the change of length independently. If either vector is too short to have a
// direction, it becomes a plain MoveTowards.
Vector3 Vector3::RotateTowards(Vector3 current, Vector3 target, float maxDegreesDelta, float maxMagnitudeDelta) {
    float la = current.Magnitude(), lb = target.Magnitude();
    if (la < 1e-5f || lb < 1e-5f) return MoveTowards(current, target, maxMagnitudeDelta);
    Vector3 da = current / la, db = target / lb;
    float angle = Angle(da, db);
    // Taking the target direction when it is within reach prevents overshoot. With 90 degrees
    // between the vectors and a limit of 30, the result is turned by 30.
    Vector3 direction = angle <= maxDegreesDelta ? db : TurnToward(da, db, maxDegreesDelta);
    return direction * Mathf::MoveTowards(la, lb, maxMagnitudeDelta);
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
    if (v.SqrMagnitude() > maxLength * maxLength) return v.Normalized() * maxLength;
    return v;
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
    float sq = Dot(onNormal, onNormal);
    if (sq < FLT_EPSILON * FLT_EPSILON) return Zero();
    // Dividing by the squared length means onNormal need not be a unit vector: (3, 4, 0) onto (2,
    // 0, 0) is 6 / 4 times (2, 0, 0), which is (3, 0, 0).
    return onNormal * (Dot(v, onNormal) / sq);
}

float Vector3::Angle(Vector3 from, Vector3 to) {
    return UnsignedAngle(Dot(from, to), Cross(from, to).Magnitude(), from.SqrMagnitude(), to.SqrMagnitude());
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    // The angle itself is unsigned; the sign tells whether the turn from one vector to the other
    // runs about axis or against it.
    return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

// The same spring step as Mathf::SmoothDamp, with the same need to keep velocity between calls.
Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                            float deltaTime) {
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = current - target;
    float maxChange = maxSpeed * smoothTime;
    float sq = change.SqrMagnitude();
    // The length is limited as a whole, not per component, so the direction of travel is
    // preserved.
    if (sq > maxChange * maxChange) change = change / std::sqrt(sq) * maxChange;
    Vector3 goal = current - change;
    Vector3 temp = (velocity + change * omega) * deltaTime;
    velocity = (velocity - temp * omega) * k;
    Vector3 result = goal + (change + temp) * k;
    // A positive dot product means the result lies beyond the target in the direction of travel.
    if (Dot(target - current, result - target) > 0) {
        result = target;
        velocity = Zero();
    }
    return result;
}

// ---------------------------------------------------------------- quaternions

namespace {

// Maps to 0 inclusive through 360 exclusive. fmod keeps the sign of its input, hence the shift for
// negatives. A tiny negative such as -1e-10 then rounds to 360 as a float, which the last line
// turns into 0.
float Wrap360(double degrees) {
    double a = std::fmod(degrees, 360.0);
    if (a < 0) a += 360.0;
    float f = static_cast<float>(a);
    return f >= 360.0f ? 0.0f : f;
}

// From an orthonormal basis given as the columns of a rotation matrix.
Quaternion FromBasis(Vector3 right, Vector3 up, Vector3 forward) {
    double m00 = right.x, m01 = up.x, m02 = forward.x;
    double m10 = right.y, m11 = up.y, m12 = forward.y;
    double m20 = right.z, m21 = up.z, m22 = forward.z;
    double trace = m00 + m11 + m22;
    double qx, qy, qz, qw;
    if (trace > 0) {
        // Here s is 4 * qw; the identity has trace 3, so s = 4 and qw = 1.
        double s = std::sqrt(trace + 1.0) * 2;
        qw = s / 4, qx = (m21 - m12) / s, qy = (m02 - m20) / s, qz = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        // Here s is 4 * qx. A half turn about x has diagonal 1, -1, -1, giving s = 4, qx = 1 and
        // qw = 0.
        double s = std::sqrt(1.0 + m00 - m11 - m22) * 2;
        qw = (m21 - m12) / s, qx = s / 4, qy = (m01 + m10) / s, qz = (m02 + m20) / s;
    } else if (m11 > m22) {
        double s = std::sqrt(1.0 + m11 - m00 - m22) * 2;
        qw = (m02 - m20) / s, qx = (m01 + m10) / s, qy = s / 4, qz = (m12 + m21) / s;
    } else {
        double s = std::sqrt(1.0 + m22 - m00 - m11) * 2;
        qw = (m10 - m01) / s, qx = (m02 + m20) / s, qy = (m12 + m21) / s, qz = s / 4;
    }
    return Quaternion(float(qx), float(qy), float(qz), float(qw)).Normalized();
}

}  // namespace

Vector3 Quaternion::EulerAngles() const {
    // The matrix entries below assume unit length, so the quaternion is normalized first, in
    // double to keep precision near the poles. A zero quaternion has no rotation to report.
    double n = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
    if (n < 1e-12) return Vector3::Zero();
    double qx = x / n, qy = y / n, qz = z / n, qw = w / n;
    // Entries of the rotation matrix Ry · Rx · Rz.
    double m00 = 1 - 2 * (qy * qy + qz * qz);
    double m02 = 2 * (qx * qz + qw * qy);
    double m10 = 2 * (qx * qy + qw * qz);
    double m11 = 1 - 2 * (qx * qx + qz * qz);
    double m12 = 2 * (qy * qz - qw * qx);
    double m20 = 2 * (qx * qz - qw * qy);
    double m22 = 1 - 2 * (qx * qx + qy * qy);
    constexpr double toDeg = 180.0 / 3.14159265358979323846;
    // Rounding can push the value slightly past 1, where asin would return NaN.
    double sinPitch = std::clamp(-m12, -1.0, 1.0);
    double pitch, yaw, roll;
    // The limit corresponds to a pitch of about 89.94 degrees. Beyond it the arguments of both
    // atan2 calls approach zero.
    if (std::fabs(sinPitch) < 0.9999995) {
        pitch = std::asin(sinPitch);
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    } else {
        // Gimbal lock: yaw and roll turn about the same axis; all of it goes to yaw.
        pitch = sinPitch > 0 ? 3.14159265358979323846 / 2 : -3.14159265358979323846 / 2;
        // With roll fixed at 0, the first matrix column is (cos yaw, 0, -sin yaw), so yaw can
        // still be read from it.
        yaw = std::atan2(-m20, m00);
        roll = 0;
    }
    return {Wrap360(pitch * toDeg), Wrap360(yaw * toDeg), Wrap360(roll * toDeg)};
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const {
    Quaternion q = Normalized();
    // w is the cosine of half the angle, so s below is its sine. The clamp keeps rounding errors
    // out of acos and the square root.
    float cw = Mathf::Clamp(q.w, -1.0f, 1.0f);
    degrees = 2.0f * std::acos(cw) * Mathf::Rad2Deg;
    float s = std::sqrt(1.0f - cw * cw);
    // A rotation of nearly 0 or 360 degrees has no defined axis; right is returned so the axis is
    // still a unit vector.
    axis = s < 1e-6f ? Vector3::Right() : Vector3(q.x / s, q.y / s, q.z / s);
}

// Forward is matched exactly, while up is a hint that is straightened to be perpendicular to it.
Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0) return Identity();
    Vector3 r = Vector3::Cross(up.Normalized(), f);
    float rm = r.Magnitude();
    // Up is zero or parallel to forward, so it can't define a right axis. The shortest turn from
    // the forward axis is used, leaving the roll to that turn.
    if (rm < 1e-6f) return FromToRotation(Vector3::Forward(), f);
    r /= rm;
    // f and r are perpendicular unit vectors, so their cross product is already a unit up vector.
    return FromBasis(r, Vector3::Cross(f, r), f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = from.Normalized(), b = to.Normalized();
    if (a.SqrMagnitude() == 0 || b.SqrMagnitude() == 0) return Identity();
    float d = Vector3::Dot(a, b);
    if (d > 1.0f - 1e-6f) return Identity();
    // For opposite vectors both the cross product and 1 + d vanish, leaving nothing to normalize.
    // A half turn about any perpendicular axis does the job.
    if (d < -1.0f + 1e-6f) return AngleAxis(180.0f, AnyPerpendicular(a));
    Vector3 c = Vector3::Cross(a, b);
    // Normalizing (axis * sin, 1 + cos) gives the half-angle form without trigonometry. At 90
    // degrees both parts are 1 and become 0.7071, the sine and cosine of 45 degrees.
    return Quaternion(c.x, c.y, c.z, 1.0f + d).Normalized();
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    double d = Dot(a, b);
    // q and -q are the same rotation; flipping one when the dot product is negative selects the
    // shorter arc.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    double sa, sb;
    // Close quaternions would divide by a sine near 0, and a dot product rounded above 1 would
    // make acos return NaN. Linear weights are accurate enough here, and the result is normalized
    // anyway.
    if (d > 0.9995) {
        sa = 1.0 - t, sb = t;
    } else {
        double theta = std::acos(d), s = std::sin(theta);
        sa = std::sin((1.0 - t) * theta) / s;
        sb = std::sin(t * theta) / s;
    }
    return Quaternion(float(a.x * sa + b.x * sb), float(a.y * sa + b.y * sb), float(a.z * sa + b.z * sb),
                      float(a.w * sa + b.w * sb))
        .Normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

// Follows the same short arc as Slerp without trigonometry, but at an uneven angular speed.
Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    t = Mathf::Clamp01(t);
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Quaternion(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t)
        .Normalized();
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    if (angle == 0 || maxDegreesDelta >= angle) return to;
    // The fraction of the arc to cover: 30 of 90 degrees gives t = 1/3. The unclamped version lets
    // a negative maxDegreesDelta turn away from the target.
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

// The absolute value treats q and -q as equal. Differences below about 0.16 degrees are reported
// as 0, because acos is imprecise near 1; RotateTowards then returns its target directly.
float Quaternion::Angle(Quaternion a, Quaternion b) {
    float d = Mathf::Min(std::fabs(Dot(a, b)), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * Mathf::Rad2Deg;
}

// ---------------------------------------------------------------- matrices

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j] + m[i][3] * o.m[3][j];
    return r;
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3] * v.w,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3] * v.w,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3] * v.w,
            m[3][0] * v.x + m[3][1] * v.y + m[3][2] * v.z + m[3][3] * v.w};
}

Matrix4x4 Matrix4x4::Translate(Vector3 t) {
    Matrix4x4 r = Identity();
    // In the last column the offset is multiplied by w, so it moves points (w = 1) and leaves
    // directions (w = 0) alone.
    r.m[0][3] = t.x, r.m[1][3] = t.y, r.m[2][3] = t.z;
    return r;
}

Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
    // The formulas below give a pure rotation only for a unit quaternion; another length would add
    // scaling or skew.
    q = q.Normalized();
    float x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix4x4 r = Identity();
    r.m[0][0] = 1 - 2 * (y * y + z * z), r.m[0][1] = 2 * (x * y - w * z), r.m[0][2] = 2 * (x * z + w * y);
    r.m[1][0] = 2 * (x * y + w * z), r.m[1][1] = 1 - 2 * (x * x + z * z), r.m[1][2] = 2 * (y * z - w * x);
    r.m[2][0] = 2 * (x * z - w * y), r.m[2][1] = 2 * (y * z + w * x), r.m[2][2] = 1 - 2 * (x * x + y * y);
    return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
    Matrix4x4 r = Identity();
    r.m[0][0] = s.x, r.m[1][1] = s.y, r.m[2][2] = s.z;
    return r;
}

// Equals Translate * Rotate * Scale, so a point is scaled first, then rotated, then moved.
Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
    Matrix4x4 r = Rotate(rotation);
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] *= s[j];
    r.m[0][3] = position.x, r.m[1][3] = position.y, r.m[2][3] = position.z;
    return r;
}

// Looks along positive z and maps depth from near to far onto -1 to 1 after the division by w.
// With near 1 and far 3, the z row is 2z - 3: z = 1 gives -1 / 1 = -1, and z = 3 gives 3 / 3 = 1.
// The aspect must be nonzero and the two distances must differ.
Matrix4x4 Matrix4x4::Perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
    float f = 1.0f / std::tan(fovYDegrees * Mathf::Deg2Rad * 0.5f);
    float depth = zFar - zNear;
    Matrix4x4 r;
    r.m[0][0] = f / aspect;
    r.m[1][1] = f;
    r.m[2][2] = (zFar + zNear) / depth;
    r.m[2][3] = -2.0f * zFar * zNear / depth;
    // Copies view z into w, which makes the later division shrink distant objects.
    r.m[3][2] = 1.0f;
    return r;
}

// Maps the box onto -1 to 1 on each axis and leaves w unchanged. With left 0 and right 10, x
// becomes 0.2x - 1. Opposite sides must differ, or the divisions fail.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 r = Identity();
    r.m[0][0] = 2.0f / (right - left);
    r.m[0][3] = -(right + left) / (right - left);
    r.m[1][1] = 2.0f / (top - bottom);
    r.m[1][3] = -(top + bottom) / (top - bottom);
    r.m[2][2] = 2.0f / (zFar - zNear);
    r.m[2][3] = -(zFar + zNear) / (zFar - zNear);
    return r;
}

Matrix4x4 Matrix4x4::Transpose() const {
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m[j][i];
    return r;
}

// Divides the transposed cofactor matrix by the determinant. The work is done in double because
// the long sums of products cancel heavily.
Matrix4x4 Matrix4x4::Inverse() const {
    double a[16], inv[16];
    for (int i = 0; i < 16; ++i) a[i] = m[i / 4][i % 4];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];
    // Expands along the first row, reusing the cofactors already stored in the first column of
    // inv.
    double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4x4 r;
    // A singular matrix, or one whose determinant overflowed, has no usable inverse; the caller
    // gets a default-constructed matrix instead of an error.
    if (det == 0 || !std::isfinite(det)) return r;
    for (int i = 0; i < 16; ++i) r.m[i / 4][i % 4] = float(inv[i] / det);
    return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    Vector4 v = *this * Vector4(p, 1.0f);
    // The division by w is what makes this suitable for projection matrices. A point with w = 0
    // has no finite image.
    return v.XYZ() / v.w;
}

// Skips the bottom row and the division, so it matches MultiplyPoint just for matrices whose last
// row is (0, 0, 0, 1), such as those from TRS.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

// Leaves out the translation column, as a direction has no position.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// ---------------------------------------------------------------- planes

Plane::Plane(Vector3 a, Vector3 b, Vector3 c)
    : normal(Vector3::Cross(b - a, c - a).Normalized()), distance(-Vector3::Dot(normal, a)) {}

// Solves for the ray parameter where the signed distance to the plane is zero. With plane y = 0,
// an origin at height 5 and direction (0, -1, 0), it is -5 / -1 = 5. The result counts multiples
// of the direction's length.
bool Plane::Raycast(const Ray& ray, float& enter) const {
    float along = Vector3::Dot(ray.direction, normal);
    float toPlane = -Vector3::Dot(ray.origin, normal) - distance;
    if (Mathf::Approximately(along, 0.0f)) {
        enter = 0;
        return false;
    }
    enter = toPlane / along;
    // A plane behind the origin returns false but still leaves its negative parameter in enter. A
    // ray starting on the plane also returns false.
    return enter > 0;
}

// Cramer's rule for three plane equations. The determinant is near zero when the normals lie in
// one plane, for example when two planes are parallel; point is then left untouched.
bool IntersectPlanes(const Plane& p0, const Plane& p1, const Plane& p2, Vector3& point) {
    Vector3 c12 = Vector3::Cross(p1.normal, p2.normal);
    float det = Vector3::Dot(p0.normal, c12);
    if (std::fabs(det) < 1e-6f) return false;
    point = (c12 * -p0.distance - Vector3::Cross(p2.normal, p0.normal) * p1.distance -
             Vector3::Cross(p0.normal, p1.normal) * p2.distance) /
            det;
    return true;
}

std::array<Plane, 6> CalculateFrustumPlanes(const Matrix4x4& vp) {
    Vector4 r0 = vp.Row(0), r1 = vp.Row(1), r2 = vp.Row(2), r3 = vp.Row(3);
    // A point is inside the clip volume when -w <= x, y, z <= w. Each inequality is a sum or
    // difference of matrix rows, giving left, right, bottom, top, near and far with normals
    // pointing inward. The near plane relies on clip depth starting at -1, as in Perspective.
    const Vector4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    std::array<Plane, 6> planes;
    for (int i = 0; i < 6; ++i) {
        Vector3 n = raw[i].XYZ();
        float length = n.Magnitude();
        if (length > 0) {
            planes[i].normal = n / length;
            // The offset must be divided by the same length as the normal for distances to come
            // out in world units.
            planes[i].distance = raw[i].w / length;
        }
    }
    return planes;
}

bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& b) {
    for (const Plane& p : planes) {
        // Picks the box corner farthest along the plane normal. If even that corner is behind the
        // plane, the whole box is outside.
        Vector3 corner{b.center.x + (p.normal.x >= 0 ? b.extents.x : -b.extents.x),
                       b.center.y + (p.normal.y >= 0 ? b.extents.y : -b.extents.y),
                       b.center.z + (p.normal.z >= 0 ? b.extents.z : -b.extents.z)};
        if (p.GetDistanceToPoint(corner) < 0) return false;
    }
    // No single plane excludes the box. This is conservative: a large box near a frustum edge can
    // pass without touching the frustum, which suits culling but not exact tests.
    return true;
}

// ---------------------------------------------------------------- curves

namespace {

void SortByTime(std::vector<Keyframe>& keys) {
    // A stable sort keeps keys of equal time in the order given, which decides the values on both
    // sides of a jump.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

// Doubles beyond the float range become infinite, as the narrowing itself is
// not defined for them; those that round to FLT_MAX keep it.
float ToFloat(const Json::Value& n) {
    double d = n.get<double>();
    if (std::isnan(d) || std::fabs(d) <= FLT_MAX) return static_cast<float>(d);
    float limit = std::fabs(d) < double(FLT_MAX) * (1.0 + std::ldexp(1.0, -24)) ? FLT_MAX : INFINITY;
    return d < 0 ? -limit : limit;
}

float Slope(const Keyframe& a, const Keyframe& b) {
    float dt = b.time - a.time;
    return dt != 0 ? (b.value - a.value) / dt : 0.0f;
}

}  // namespace

AnimationCurve::AnimationCurve() : AnimationCurve(Linear(0, 0, 1, 1)) {}

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) { SortByTime(keys_); }

// Reads the keys, sorts them and then derives missing tangents from neighbouring keys. Malformed
// input throws std::invalid_argument; an empty key array is accepted.
AnimationCurve::AnimationCurve(const Json::Value& document) {
    auto fail = [](const std::string& why) { throw std::invalid_argument("animation curve: " + why); };
    if (!document.is_object() || !document.contains("keys") || !document["keys"].is_array())
        fail("expected an object with a \"keys\" array");
    // Remembers which tangents were given, because missing ones can't be computed until the order
    // of the keys is final.
    struct Pending {
        Keyframe key;
        bool hasIn, hasOut;
    };
    std::vector<Pending> pending;
    for (const Json::Value& k : document["keys"]) {
        if (!k.is_array() || k.size() < 2 || k.size() > 4) fail("a key is [time, value, inTangent, outTangent]");
        for (const Json::Value& n : k)
            if (!n.is_number()) fail("key entries must be numbers");
        Pending p{{ToFloat(k[0]), ToFloat(k[1]), 0, 0}, k.size() > 2, k.size() > 3};
        if (p.hasIn) p.key.inTangent = ToFloat(k[2]);
        if (p.hasOut) p.key.outTangent = ToFloat(k[3]);
        pending.push_back(p);
    }
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Pending& a, const Pending& b) { return a.key.time < b.key.time; });
    for (std::size_t i = 0; i < pending.size(); ++i) {
        Pending& p = pending[i];
        bool hasPrev = i > 0, hasNext = i + 1 < pending.size();
        float before = hasPrev ? Slope(pending[i - 1].key, p.key) : 0.0f;
        float after = hasNext ? Slope(p.key, pending[i + 1].key) : 0.0f;
        // An omitted tangent takes the slope of the segment on its own side, or of the other side
        // at either end of the curve. For keys (0, 0), (1, 2), (3, 2), the middle key gets 2
        // coming in and 0 going out. A lone key gets 0 for both.
        if (!p.hasIn) p.key.inTangent = hasPrev ? before : after;
        if (!p.hasOut) p.key.outTangent = hasNext ? after : before;
        keys_.push_back(p.key);
    }
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    // With both inner tangents equal to the slope, the cubic in Evaluate reduces to a straight
    // line. The outer tangents go unused, as Evaluate holds the end values.
    float slope = timeEnd != timeStart ? (valueEnd - valueStart) / (timeEnd - timeStart) : 0.0f;
    return AnimationCurve(std::vector<Keyframe>{{timeStart, valueStart, 0, slope}, {timeEnd, valueEnd, slope, 0}});
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
    return AnimationCurve(std::vector<Keyframe>{{timeStart, value, 0, 0}, {timeEnd, value, 0, 0}});
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0;
    // Written so that NaN lands on the first key.
    if (!(time > keys_.front().time)) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // Time is now strictly between the first and last keys, so the search finds a key that has a
    // predecessor. Among keys of equal time the last one becomes k0, which produces a jump and
    // keeps dt above zero.
    auto next =
        std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& k1 = *next;
    const Keyframe& k0 = *(next - 1);
    float dt = k1.time - k0.time;
    // Tangents are slopes per unit of time; multiplying by dt converts them to the 0 to 1 range of
    // s.
    float m0 = k0.outTangent * dt, m1 = k1.inTangent * dt;
    // An infinite tangent marks a step: the value of k0 holds until the next key.
    if (!std::isfinite(m0) || !std::isfinite(m1)) return k0.value;
    float s = (time - k0.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    // Cubic Hermite blend of two values and two tangents. At s = 0.5 the weights are 0.5, 0.125,
    // 0.5 and -0.125, so values 0 and 1 with flat tangents give 0.5.
    return (2 * s3 - 3 * s2 + 1) * k0.value + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * k1.value + (s3 - s2) * m1;
}

// ---------------------------------------------------------------- random

namespace {

// Derives each word from the previous one in wrapping unsigned arithmetic. The added 1 matters for
// seed 0: it makes the second word 1, whereas an all-zero state would produce zeros forever.
constexpr Random::State SeedState(int seed) {
    Random::State s{};
    s.s[0] = static_cast<std::uint32_t>(seed);
    s.s[1] = s.s[0] * 1812433253u + 1u;
    s.s[2] = s.s[1] * 1812433253u + 1u;
    s.s[3] = s.s[2] * 1812433253u + 1u;
    return s;
}

// Starts as if seeded with 0, so runs repeat the same sequence until InitState or SetState is
// called.
Random::State g_random = SeedState(0);

}  // namespace

void Random::InitState(int seed) { g_random = SeedState(seed); }
// Saving the state and restoring it with SetState replays the same draws.
Random::State Random::GetState() { return g_random; }
void Random::SetState(const State& state) { g_random = state; }

// One xorshift step: the words move down one place, and the new last word, mixed from the old
// first and last, is the output.
std::uint32_t Random::NextUInt() {
    std::uint32_t* s = g_random.s;
    std::uint32_t t = s[0] ^ (s[0] << 11);
    s[0] = s[1];
    s[1] = s[2];
    s[2] = s[3];
    s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
    return s[3];
}

// Uses 23 bits and divides by 2^23 - 1, so both 0 and 1 can occur and each integer is exact as a
// float.
float Random::Value() { return static_cast<float>(NextUInt() & 0x7FFFFFu) / 8388607.0f; }

float Random::Range(float minInclusive, float maxInclusive) {
    // Weighted so that both ends come out exactly.
    float t = Value();
    return t * maxInclusive + (1.0f - t) * minInclusive;
}

int Random::Range(int minInclusive, int maxExclusive) {
    // An empty range returns its bound without drawing, which leaves the sequence unchanged and
    // avoids a modulo by zero.
    if (minInclusive == maxExclusive) return minInclusive;
    // The span between two ints can exceed the int range, so it is computed in 64 bits.
    std::int64_t lo = minInclusive, hi = maxExclusive;
    if (lo < hi) return static_cast<int>(lo + static_cast<std::int64_t>(NextUInt() % std::uint64_t(hi - lo)));
    // Reversed bounds count downward and still exclude the second one: Range(5, 2) yields 5, 4 or
    // 3.
    return static_cast<int>(lo - static_cast<std::int64_t>(NextUInt() % std::uint64_t(lo - hi)));
}

// Draws points in the enclosing cube until one falls inside the sphere, which keeps the
// distribution uniform. About half are accepted, so the number of draws used varies between calls.
Vector3 Random::InsideUnitSphere() {
    for (;;) {
        // Braces fix the evaluation order as x, y, z, so a given seed always yields the same
        // point.
        Vector3 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (v.SqrMagnitude() <= 1.0f) return v;
    }
}

Vector3 Random::OnUnitSphere() {
    for (;;) {
        Vector3 v = InsideUnitSphere();
        float m = v.Magnitude();
        // Points very close to the centre are rejected, since dividing by a tiny length would
        // magnify rounding errors.
        if (m > 1e-4f) return v / m;
    }
}

// The same rejection method in two dimensions, accepting about 79% of the points.
Vector2 Random::InsideUnitCircle() {
    for (;;) {
        Vector2 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (v.SqrMagnitude() <= 1.0f) return v;
    }
}

Quaternion Random::Rotation() {
    float u1 = Value(), u2 = Value(), u3 = Value();
    // The squares of a and b add up to 1, so the two scaled sine and cosine pairs form a unit
    // quaternion. The square roots make the rotations uniformly distributed.
    float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
    float t2 = 2.0f * Mathf::PI * u2, t3 = 2.0f * Mathf::PI * u3;
    return Quaternion(a * std::sin(t2), a * std::cos(t2), b * std::sin(t3), b * std::cos(t3)).Normalized();
}

}  // namespace Engine
