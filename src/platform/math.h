// Vectors, quaternions, matrices and the scalar helpers of the engine layer.
// Single precision, left-handed, Y up, Z forward, X right; angles in degrees at
// the interface. A rotation from Euler angles (x, y, z) applies z about Z, then
// x about X, then y about Y; positive x turns the forward axis down.
#pragma once

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Engine {

namespace Mathf {
inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// The smallest positive (normalised) float, as the game's engine names it.
inline constexpr float Epsilon = 1.17549435e-38f;
inline constexpr float Infinity = INFINITY;
inline constexpr float NegativeInfinity = -INFINITY;
inline constexpr float MaxValue = FLT_MAX;  // 3.4028235E+38

inline float Sin(float r) { return std::sin(r); }
inline float Cos(float r) { return std::cos(r); }
inline float Tan(float r) { return std::tan(r); }
inline float Asin(float v) { return std::asin(v); }
inline float Acos(float v) { return std::acos(v); }
inline float Atan(float v) { return std::atan(v); }
inline float Atan2(float y, float x) { return std::atan2(y, x); }
inline float Sqrt(float v) { return std::sqrt(v); }
inline float Exp(float v) { return std::exp(v); }
inline float Log(float v) { return std::log(v); }
inline float Pow(float b, float e) { return std::pow(b, e); }
inline float Floor(float v) { return std::floor(v); }
inline float Ceil(float v) { return std::ceil(v); }
inline float Abs(float v) { return std::fabs(v); }
inline bool IsNaN(float v) { return std::isnan(v); }
constexpr float Min(float a, float b) { return a < b ? a : b; }
constexpr float Max(float a, float b) { return a > b ? a : b; }
constexpr int Min(int a, int b) { return a < b ? a : b; }
constexpr int Max(int a, int b) { return a > b ? a : b; }

constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// 0 when a == b.
constexpr float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
// sign(0) = +1.
constexpr float Sign(float v) { return v >= 0 ? 1.0f : -1.0f; }
// Within a millionth of the larger magnitude (or a few smallest floats near zero).
bool Approximately(float a, float b);

// Positive modulo into [0, length].
float Repeat(float t, float length);
float PingPong(float t, float length);
// Signed shortest difference from current to target, in (-180, 180].
float DeltaAngle(float current, float target);
float LerpAngle(float a, float b, float t);
float MoveTowards(float current, float target, float maxDelta);
float MoveTowardsAngle(float current, float target, float maxDelta);
float SmoothStep(float from, float to, float t);
// Critically damped spring toward target; velocity is carried by the caller.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime);
// The target is first moved by the signed shortest angle difference.
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime);

// Rounds half to even.
float Round(float v);
// Half to even at the given number of decimals, in double as the game computes it.
double Round(double v, int digits);
// Conversions to int that never invoke undefined behaviour: NaN gives 0, values
// beyond the int range saturate.
int TruncateToInt(float v);  // toward zero
int RoundToInt(float v);     // half to even
int FloorToInt(float v);
int CeilToInt(float v);
}  // namespace Mathf

struct Vector3;

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    explicit constexpr Vector2(const Vector3& v);

    static constexpr Vector2 Zero() { return {0, 0}; }
    static constexpr Vector2 One() { return {1, 1}; }
    static constexpr Vector2 Up() { return {0, 1}; }
    static constexpr Vector2 Right() { return {1, 0}; }

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(Vector2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vector2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const Vector2&) const = default;

    float Magnitude() const { return std::sqrt(x * x + y * y); }
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    // A vector shorter than 1e-5 normalises to zero.
    Vector2 Normalized() const {
        float m = Magnitude();
        return m > 1e-5f ? *this / m : Vector2{};
    }
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    // The perp-dot product: positive when b lies counter-clockwise of a.
    static constexpr float Cross(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static constexpr Vector2 Min(Vector2 a, Vector2 b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)}; }
    static constexpr Vector2 Max(Vector2 a, Vector2 b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)}; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
    static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistance);
    static Vector2 ClampMagnitude(Vector2 v, float maxLength);
    // Unsigned angle in degrees, [0, 180]; 0 when either vector is (nearly) zero.
    static float Angle(Vector2 from, Vector2 to);
    // Positive counter-clockwise.
    static float SignedAngle(Vector2 from, Vector2 to);
    // Equal within a length of 1e-5.
    static bool Approximately(Vector2 a, Vector2 b) { return (a - b).SqrMagnitude() < 1e-10f; }
};
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    explicit constexpr Vector3(Vector2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Down() { return {0, -1, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
    static constexpr Vector3 Back() { return {0, 0, -1}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }
    static constexpr Vector3 Left() { return {-1, 0, 0}; }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(Vector3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    constexpr bool operator==(const Vector3&) const = default;

    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    // A vector shorter than 1e-5 normalises to zero.
    Vector3 Normalized() const {
        float m = Magnitude();
        return m > 1e-5f ? *this / m : Vector3{};
    }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }

    static constexpr Vector3 Min(Vector3 a, Vector3 b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static constexpr Vector3 Max(Vector3 a, Vector3 b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    // Interpolates direction by angle and length linearly; t clamped.
    static Vector3 Slerp(Vector3 a, Vector3 b, float t);
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistance);
    // Turns current toward target by at most maxDegreesDelta and changes its
    // length by at most maxMagnitudeDelta.
    static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxDegreesDelta, float maxMagnitudeDelta);
    static Vector3 ClampMagnitude(Vector3 v, float maxLength);
    // Zero when onNormal is zero.
    static Vector3 Project(Vector3 v, Vector3 onNormal);
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) { return v - Project(v, planeNormal); }
    static constexpr Vector3 Reflect(Vector3 direction, Vector3 normal) {
        return direction - normal * (2.0f * Dot(normal, direction));
    }
    // Unsigned angle in degrees, [0, 180]; 0 when either vector is (nearly) zero.
    static float Angle(Vector3 from, Vector3 to);
    // Angle from `from` to `to`, positive when turning clockwise seen from the
    // tip of axis (left-handed: a positive turn about Up takes Forward to Right).
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
    // Applies the scalar spring per component; the change is limited in length by
    // maxSpeed × smoothTime, and the target is not overshot.
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                              float deltaTime);
    // Equal within a length of 1e-5.
    static bool Approximately(Vector3 a, Vector3 b) { return (a - b).SqrMagnitude() < 1e-10f; }
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }
constexpr Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit constexpr Vector4(Vector3 v, float w_ = 0) : x(v.x), y(v.y), z(v.z), w(w_) {}
    constexpr bool operator==(const Vector4&) const = default;

    constexpr Vector4 operator+(Vector4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vector4 operator-(Vector4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr Vector4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
    constexpr Vector3 XYZ() const { return {x, y, z}; }

    static constexpr float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    float Magnitude() const { return std::sqrt(Dot(*this, *this)); }
    constexpr float SqrMagnitude() const { return Dot(*this, *this); }
    Vector4 Normalized() const {
        float m = Magnitude();
        return m > 1e-5f ? *this / m : Vector4{};
    }
    static constexpr Vector4 Lerp(Vector4 a, Vector4 b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
    static constexpr Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t) { return a + (b - a) * t; }
};
constexpr Vector4 operator*(float s, Vector4 v) { return v * s; }

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }

    constexpr Quaternion operator*(Quaternion b) const {
        return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
                w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
    }
    // Rotates a vector.
    constexpr Vector3 operator*(Vector3 v) const {
        Vector3 u{x, y, z};
        Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * w + Vector3::Cross(u, t);
    }
    constexpr bool operator==(const Quaternion&) const = default;

    static constexpr float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static constexpr Quaternion Inverse(Quaternion q) {
        float n = Dot(q, q);
        if (n <= 0) return Identity();
        return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
    }
    Quaternion Normalized() const {
        float n = std::sqrt(Dot(*this, *this));
        if (n < 1e-12f) return Identity();
        return {x / n, y / n, z / n, w / n};
    }
    static Quaternion AngleAxis(float degrees, Vector3 axis) {
        Vector3 a = axis.Normalized();
        if (a.SqrMagnitude() == 0) return Identity();
        float h = degrees * (3.14159265358979f / 180.0f) * 0.5f;
        float s = std::sin(h);
        return {a.x * s, a.y * s, a.z * s, std::cos(h)};
    }
    // z about Z, then x about X, then y about Y.
    static Quaternion Euler(float xDeg, float yDeg, float zDeg) {
        return AngleAxis(yDeg, Vector3::Up()) * AngleAxis(xDeg, Vector3::Right()) * AngleAxis(zDeg, Vector3::Forward());
    }
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }

    // The Euler angles that Euler() turns back into this rotation, each in
    // [0, 360). Pitch is read in [-90, 90] before wrapping; at ±90 the roll is 0.
    Vector3 EulerAngles() const;
    // Angle in degrees [0, 360] and unit axis; the identity gives 0 about X.
    void ToAngleAxis(float& degrees, Vector3& axis) const;

    // Z along forward, Y as close to up as possible. A zero forward gives the
    // identity; an up parallel to forward falls back to the shortest turn.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    // Spherical, along the shorter arc; t clamped.
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    // Normalised linear interpolation along the shorter arc; t clamped.
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);
    // Angle in degrees between two rotations, [0, 180].
    static float Angle(Quaternion a, Quaternion b);
    // Equality as the game's engine judges it: dot product above 1 - 1e-6.
    static bool Approximately(Quaternion a, Quaternion b) { return Dot(a, b) > 0.999999f; }
};

// Row-major storage: m[row][column]; vectors are columns (M × v). The default is
// the zero matrix.
struct Matrix4x4 {
    float m[4][4] = {};

    static constexpr Matrix4x4 Identity() {
        Matrix4x4 r;
        r.m[0][0] = r.m[1][1] = r.m[2][2] = r.m[3][3] = 1;
        return r;
    }
    constexpr float operator()(int row, int column) const { return m[row][column]; }
    constexpr float& operator()(int row, int column) { return m[row][column]; }
    constexpr bool operator==(const Matrix4x4&) const = default;

    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector4 operator*(Vector4 v) const;

    static Matrix4x4 Translate(Vector3 t);
    static Matrix4x4 Rotate(Quaternion q);
    static Matrix4x4 Scale(Vector3 s);
    // Translation × rotation × scale.
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    // Camera space looks along +Z (no flip, as the rest of the frame). Clip z of
    // the near plane is -w and of the far plane +w.
    static Matrix4x4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);

    // The zero matrix when singular.
    Matrix4x4 Inverse() const;
    Matrix4x4 Transpose() const;
    Vector4 Column(int i) const { return {m[0][i], m[1][i], m[2][i], m[3][i]}; }
    Vector4 Row(int i) const { return {m[i][0], m[i][1], m[i][2], m[i][3]}; }

    // With the projective divide.
    Vector3 MultiplyPoint(Vector3 p) const;
    // Affine part only.
    Vector3 MultiplyPoint3x4(Vector3 p) const;
    Vector3 MultiplyVector(Vector3 v) const;
};

struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    constexpr bool operator==(const Color&) const = default;

    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    static constexpr Color Lerp(Color x, Color y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }
    static constexpr Color LerpUnclamped(Color x, Color y, float t) { return x + (y - x) * t; }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    static constexpr Rect MinMaxRect(float xMin, float yMin, float xMax, float yMax) {
        return {xMin, yMin, xMax - xMin, yMax - yMin};
    }
    constexpr bool operator==(const Rect&) const = default;

    constexpr float XMin() const { return Mathf::Min(x, x + width); }
    constexpr float XMax() const { return Mathf::Max(x, x + width); }
    constexpr float YMin() const { return Mathf::Min(y, y + height); }
    constexpr float YMax() const { return Mathf::Max(y, y + height); }
    constexpr Vector2 Position() const { return {x, y}; }
    constexpr Vector2 Size() const { return {width, height}; }
    constexpr Vector2 Center() const { return {x + width / 2, y + height / 2}; }
    // Edges included.
    constexpr bool Contains(Vector2 p) const {
        return p.x >= XMin() && p.x <= XMax() && p.y >= YMin() && p.y <= YMax();
    }
};

// Axis-aligned box by centre and half size.
struct Bounds {
    Vector3 center;
    Vector3 extents;

    constexpr Bounds() = default;
    constexpr Bounds(Vector3 center_, Vector3 size) : center(center_), extents(size * 0.5f) {}
    constexpr bool operator==(const Bounds&) const = default;

    constexpr Vector3 Size() const { return extents * 2.0f; }
    constexpr Vector3 Min() const { return center - extents; }
    constexpr Vector3 Max() const { return center + extents; }
    constexpr void SetMinMax(Vector3 min, Vector3 max) {
        extents = (max - min) * 0.5f;
        center = min + extents;
    }
    // Faces included.
    constexpr bool Contains(Vector3 p) const {
        Vector3 lo = Min(), hi = Max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    constexpr Vector3 ClosestPoint(Vector3 p) const {
        Vector3 lo = Min(), hi = Max();
        return {Mathf::Clamp(p.x, lo.x, hi.x), Mathf::Clamp(p.y, lo.y, hi.y), Mathf::Clamp(p.z, lo.z, hi.z)};
    }
    constexpr bool Intersects(const Bounds& o) const {
        Vector3 a0 = Min(), a1 = Max(), b0 = o.Min(), b1 = o.Max();
        return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
    }
    constexpr void Encapsulate(Vector3 p) { SetMinMax(Vector3::Min(Min(), p), Vector3::Max(Max(), p)); }
    constexpr void Encapsulate(const Bounds& o) {
        SetMinMax(Vector3::Min(Min(), o.Min()), Vector3::Max(Max(), o.Max()));
    }
    // Grows the size by amount on every axis.
    constexpr void Expand(float amount) { extents = extents + Vector3{amount, amount, amount} * 0.5f; }
};

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length (zero when constructed from a tiny vector)

    constexpr Ray() = default;
    Ray(Vector3 origin_, Vector3 direction_) : origin(origin_), direction(direction_.Normalized()) {}
    constexpr Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// The points p with Dot(normal, p) + distance = 0; normal has unit length.
struct Plane {
    Vector3 normal;
    float distance = 0;

    constexpr Plane() = default;
    Plane(Vector3 normal_, Vector3 point) : normal(normal_.Normalized()), distance(-Vector3::Dot(normal, point)) {}
    Plane(Vector3 normal_, float distance_) : normal(normal_.Normalized()), distance(distance_) {}
    // Through three points, normal by the left-hand rule of (b - a) × (c - a).
    Plane(Vector3 a, Vector3 b, Vector3 c);

    constexpr float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
    // True on the side the normal points to.
    constexpr bool GetSide(Vector3 p) const { return GetDistanceToPoint(p) > 0; }
    constexpr Vector3 ClosestPointOnPlane(Vector3 p) const { return p - normal * GetDistanceToPoint(p); }
    // Distance along the ray to the plane. False when parallel (enter = 0) or when
    // the plane lies behind the origin (enter is then negative).
    bool Raycast(const Ray& ray, float& enter) const;
};

// The common point of three planes; false (and point unchanged) when two of them
// are parallel.
bool IntersectPlanes(const Plane& p0, const Plane& p1, const Plane& p2, Vector3& point);

// Frustum planes of a view-projection matrix, normals pointing inward, in the
// order left, right, bottom, top, near, far. Works for perspective and
// orthographic projections alike.
std::array<Plane, 6> CalculateFrustumPlanes(const Matrix4x4& viewProjection);
// True unless the box lies wholly outside one of the planes (conservative near
// the frustum's edges).
bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& bounds);

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
    constexpr bool operator==(const Keyframe&) const = default;
};

// Cubic Hermite curve through keys sorted by time; constant outside the key
// range. An infinite tangent makes its segment hold the left key's value.
class AnimationCurve {
public:
    // The linear curve from (0, 0) to (1, 1).
    AnimationCurve();
    explicit AnimationCurve(std::vector<Keyframe> keys);
    // {"keys": [[time, value, inTangent, outTangent], ...]}; omitted tangents are
    // the slopes to the neighbouring keys. Throws std::invalid_argument on a
    // malformed document.
    explicit AnimationCurve(const nlohmann::ordered_json& document);
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);

    float Evaluate(float time) const;
    const std::vector<Keyframe>& Keys() const { return keys_; }
    int Length() const { return static_cast<int>(keys_.size()); }
    const Keyframe& operator[](int i) const { return keys_[static_cast<std::size_t>(i)]; }

private:
    std::vector<Keyframe> keys_;
};

// The game's one random source: xorshift128, the same sequence on every
// machine for a seed.
class Random {
public:
    struct State {
        std::uint32_t s[4];
        constexpr bool operator==(const State&) const = default;
    };

    static void InitState(int seed);
    static State GetState();
    static void SetState(const State& state);

    // [minInclusive, maxExclusive); min when equal; when min > max, (max, min].
    static int Range(int minInclusive, int maxExclusive);
    // Both ends included.
    static float Range(float minInclusive, float maxInclusive);
    // [0, 1], both ends included.
    static float Value();
    static Vector3 InsideUnitSphere();
    static Vector3 OnUnitSphere();
    static Vector2 InsideUnitCircle();
    // Uniformly distributed rotation.
    static Quaternion Rotation();

    // The raw 32-bit output.
    static std::uint32_t NextUInt();
};

}  // namespace Engine
