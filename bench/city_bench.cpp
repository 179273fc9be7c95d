// The city that later game benchmarks compare against: a triangle-mesh ground
// with the yard's 2,000 static boxes, 100 to 3,000 capsule characters walking
// by velocity and 100 ray-cast cars given motor torque and steering every
// step. One layout builds both sides: the scene model's components stepped by
// its frame loop, and Bullet called directly on the same bodies.
//
// City:       both sides interleaved at 100, 300, 1,000 and 3,000 characters:
//             the time ratio, allocations per steady step, and the exponent of
//             the step time over the number of characters.
// CityMemory: the peak memory that building and stepping the 300-character
//             city for 2,100 steps adds to a fresh process, each side in its
//             own child; the last step that allocated, and the wheels' logs.
#include "platform/internal/physics/world.h"
#include "platform/physics.h"

#include "physics_scenes.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using namespace Engine;
using namespace BenchScenes;

namespace {

constexpr int Cars = 100;
constexpr float GroundHalf = 300;  // the ground is 600 m across
constexpr int GroundCells = 60;    // 10 m cells, two triangles each
constexpr float CharacterRadius = 0.3f, CharacterHeight = 1.8f, CharacterMass = 70;
constexpr float CarMass = 1000;
const Vector3 ChassisSize{1.8f, 0.6f, 4};
constexpr float WheelRadius = 0.35f, Suspension = 0.3f;
const Vector3 WheelPositions[4] = {
    {-0.8f, -0.3f, 1.4f}, {0.8f, -0.3f, 1.4f}, {-0.8f, -0.3f, -1.4f}, {0.8f, -0.3f, -1.4f}};

// ---------------------------------------------------------------- the layout, shared by both sides

struct GroundMesh {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    GroundMesh() {
        const int n = GroundCells + 1;
        const float cell = 2 * GroundHalf / GroundCells;
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) vertices.push_back({x * cell - GroundHalf, 0, z * cell - GroundHalf});
        for (int z = 0; z < GroundCells; ++z)
            for (int x = 0; x < GroundCells; ++x) {
                int a = z * n + x, b = a + 1, c = a + n, d = c + 1;
                triangles.insert(triangles.end(), {a, c, b, b, c, d});  // facing up
            }
    }
};

const GroundMesh& Ground() {
    static GroundMesh mesh;
    return mesh;
}

// Characters stand between the yard's boxes, 75 to a row; cars park in a
// 10 x 10 block beyond it, 20 m by 16 m apart.
Vector3 CharacterStart(int i) { return {float(i % 75) * 4 - 98, CharacterHeight / 2 + 0.05f, float(i / 75) * 4 - 78}; }
Vector3 CarStart(int i) { return {float(i % 10) * 20 - 90, 0.8f, float(i / 10) * 16 + 110}; }

// Walking in circles of about 3 m at 1.4 m/s, each from its own phase.
Vector3 CharacterVelocity(int i, int step, float fall) {
    float a = 0.7f * float(i) + 0.01f * float(step);
    return {1.4f * std::cos(a), fall, 1.4f * std::sin(a)};
}
// Rear-wheel drive rocking forward and back every 10 s (so the cars stay on
// their ground), front wheels steering to and fro.
float MotorTorque(int step) { return 400 * std::cos(6.2831853f * float(step) / 500); }
float SteerAngle(int car, int step) { return 15 * std::sin(6.2831853f * float(step) / 400 + 0.1f * float(car)); }

// ---------------------------------------------------------------- through the components

class CityDriver : public Component {
public:
    std::vector<Rigidbody*> characters;
    std::vector<WheelCollider*> wheels;  // four a car, in WheelPositions order
    int step = 0;
    void FixedUpdate() override {
        for (size_t i = 0; i < characters.size(); ++i)
            characters[i]->SetVelocity(CharacterVelocity(int(i), step, characters[i]->Velocity().y));
        for (int car = 0; car < Cars; ++car) {
            WheelCollider* const* w = &wheels[size_t(car) * 4];
            w[0]->SetSteerAngle(SteerAngle(car, step));
            w[1]->SetSteerAngle(SteerAngle(car, step));
            w[2]->SetMotorTorque(MotorTorque(step));
            w[3]->SetMotorTorque(MotorTorque(step));
        }
        ++step;
    }
};

struct ComponentCity {
    Runtime rt;
    CityDriver* driver = nullptr;
    explicit ComponentCity(int characters) {
        GameObject* ground = GameObject::Create("Ground");
        ground->AddComponent<MeshCollider>()->SetMesh(Ground().vertices, Ground().triangles);
        for (int i = 0; i < StaticBoxes; ++i) StaticBox(StaticPosition(i), {1, 1, 1});
        driver = GameObject::Create("Driver")->AddComponent<CityDriver>();
        for (int i = 0; i < characters; ++i) {
            GameObject* go = GameObject::Create("Character");
            go->transform().SetPosition(CharacterStart(i));
            auto* capsule = go->AddComponent<CapsuleCollider>();
            capsule->SetRadius(CharacterRadius);
            capsule->SetHeight(CharacterHeight);
            auto* rb = go->AddComponent<Rigidbody>();
            rb->SetMass(CharacterMass);
            rb->SetAngularDrag(0);
            rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
            driver->characters.push_back(rb);
        }
        for (int i = 0; i < Cars; ++i) {
            GameObject* car = GameObject::Create("Car");
            car->transform().SetPosition(CarStart(i));
            car->AddComponent<BoxCollider>()->SetSize(ChassisSize);
            auto* rb = car->AddComponent<Rigidbody>();
            rb->SetMass(CarMass);
            rb->SetAngularDrag(0);
            for (Vector3 p : WheelPositions) {
                GameObject* w = GameObject::Create("Wheel", car->GetTransform());
                w->transform().SetLocalPosition(p);
                auto* wheel = w->AddComponent<WheelCollider>();
                wheel->SetRadius(WheelRadius);
                wheel->SetSuspensionDistance(Suspension);
                driver->wheels.push_back(wheel);
            }
        }
    }
    void Step() { rt.Step(Dt); }
    // Bytes the wheels hold for their command logs, in the components and below them.
    size_t WheelLogBytes() const {
        size_t bytes = 0;
        for (WheelCollider* w : driver->wheels) {
            bytes += w->Commands().capacity() * sizeof(WheelCommand);
            if (w->CoreWheel()) bytes += w->CoreWheel()->Commands().capacity() * sizeof(WheelCommand);
        }
        return bytes;
    }
};

// ---------------------------------------------------------------- Bullet called directly

struct BulletCity : BulletWorld {
    btTriangleIndexVertexArray groundArray;
    std::unique_ptr<btBvhTriangleMeshShape> groundShape;
    btBoxShape unitBox{btVector3(0.5f, 0.5f, 0.5f)};
    btCapsuleShape capsule{CharacterRadius, CharacterHeight - 2 * CharacterRadius};
    btBoxShape chassis{Bt(ChassisSize * 0.5f)};
    btRaycastVehicle::btVehicleTuning tuning;
    btDefaultVehicleRaycaster raycaster{&world};
    std::vector<btRigidBody*> characters;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    int step = 0;

    explicit BulletCity(int characterCount)
        : groundArray(int(Ground().triangles.size() / 3), const_cast<int*>(Ground().triangles.data()),
                      int(3 * sizeof(int)), int(Ground().vertices.size()),
                      const_cast<btScalar*>(&Ground().vertices[0].x), int(sizeof(Vector3))) {
        groundShape = std::make_unique<btBvhTriangleMeshShape>(&groundArray, true);
        Add(groundShape.get(), 0, {0, 0, 0});
        for (int i = 0; i < StaticBoxes; ++i) Add(&unitBox, 0, StaticPosition(i));
        for (int i = 0; i < characterCount; ++i) {
            btRigidBody* b = Add(&capsule, CharacterMass, CharacterStart(i));
            b->setAngularFactor(0);
            characters.push_back(b);
        }
        for (int i = 0; i < Cars; ++i) {
            btRigidBody* body = Add(&chassis, CarMass, CarStart(i));
            body->setActivationState(DISABLE_DEACTIVATION);
            auto vehicle = std::make_unique<btRaycastVehicle>(tuning, body, &raycaster);
            vehicle->setCoordinateSystem(0, 1, 2);
            for (Vector3 p : WheelPositions) {
                // As the wrapper tunes a wheel collider's defaults: spring and
                // damper per unit of chassis mass, the default grip.
                btWheelInfo& wi = vehicle->addWheel(Bt(p), btVector3(0, -1, 0), btVector3(-1, 0, 0), Suspension,
                                                    WheelRadius, tuning, false);
                wi.m_maxSuspensionTravelCm = Suspension * 100;
                wi.m_suspensionStiffness = 35000 / CarMass;
                wi.m_wheelsDampingCompression = 4500 / CarMass;
                wi.m_wheelsDampingRelaxation = 4500 / CarMass;
                wi.m_frictionSlip = 1.5f;
                wi.m_maxSuspensionForce = 1e9f;
            }
            vehicle->resetSuspension();
            world.addVehicle(vehicle.get());
            vehicles.push_back(std::move(vehicle));
        }
    }
    ~BulletCity() {
        for (auto& v : vehicles) world.removeVehicle(v.get());
    }
    void Step() {
        for (size_t i = 0; i < characters.size(); ++i) {
            btRigidBody* b = characters[i];
            b->setLinearVelocity(Bt(CharacterVelocity(int(i), step, b->getLinearVelocity().y())));
            b->activate();
        }
        for (int car = 0; car < Cars; ++car) {
            btRaycastVehicle& v = *vehicles[size_t(car)];
            const float steer = SteerAngle(car, step) * 3.14159265f / 180;
            v.setSteeringValue(steer, 0);
            v.setSteeringValue(steer, 1);
            v.applyEngineForce(MotorTorque(step) / WheelRadius, 2);
            v.applyEngineForce(MotorTorque(step) / WheelRadius, 3);
        }
        ++step;
        BulletWorld::Step();
    }
};

// ---------------------------------------------------------------- City

constexpr int Counts[] = {100, 300, 1000, 3000};

void City(benchmark::State& state) {
    double components[std::size(Counts)] = {}, bullet[std::size(Counts)] = {};
    for (auto _ : state) {
        for (size_t k = 0; k < std::size(Counts); ++k) {
            ComponentCity c(Counts[k]);
            BulletCity b(Counts[k]);
            for (int i = 0; i < 25; ++i) {  // past the first contacts and the first growth of Bullet's pools
                c.Step();
                b.Step();
            }
            Interleaved run;
            run.Run(
                10, 10, [&] { c.Step(); }, [&] { b.Step(); });
            components[k] = run.FirstMsPerStep();
            bullet[k] = run.SecondMsPerStep();
            const std::string n = std::to_string(Counts[k]);
            state.counters["ratio_" + n] = run.Ratio();
            state.counters["components_ms_" + n] = run.FirstMsPerStep();
            state.counters["bullet_ms_" + n] = run.SecondMsPerStep();
            state.counters["allocations_per_step_" + n] = run.FirstAllocationsPerStep();
            state.counters["bullet_allocations_per_step_" + n] = run.SecondAllocationsPerStep();
        }
    }
    // Least-squares slope of log(time) over log(characters).
    auto exponent = [](const double* ms) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0, n = double(std::size(Counts));
        for (size_t k = 0; k < std::size(Counts); ++k) {
            double x = std::log(double(Counts[k])), y = std::log(ms[k]);
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        return (n * sxy - sx * sy) / (n * sxx - sx * sx);
    };
    state.counters["components_exponent"] = exponent(components);
    state.counters["bullet_exponent"] = exponent(bullet);
}
BENCHMARK(City)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// ---------------------------------------------------------------- CityMemory

long StatusKiB(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long value = -1;
    const size_t len = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, len) == 0) value = std::atol(line + len);
    std::fclose(f);
    return value;
}

struct MemoryFigures {
    long peakKiB = -1;
    long lastAllocatingStep = -1;
    long wheelLogKiB = 0;
};

constexpr int MemoryCharacters = 300;
constexpr int MemorySteps = 2100;  // long enough for every bounded log to fill

// Builds and steps one side in a child process, so that its peak memory is
// its own: the child frees what it inherited, resets its high-water mark and
// reports the growth over what it started with.
template <class Scene>
MemoryFigures InChild() {
    int fds[2];
    MemoryFigures figures;
    if (pipe(fds) != 0) return figures;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        malloc_trim(0);
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);  // the peak starts again from here
            std::fclose(f);
        }
        MemoryFigures out;
        const long base = StatusKiB("VmRSS:");
        {
            Scene scene(MemoryCharacters);
            for (int i = 0; i < MemorySteps; ++i) {
                long before = BenchSupport::Allocations();
                scene.Step();
                if (BenchSupport::Allocations() != before) out.lastAllocatingStep = i;
            }
            out.peakKiB = StatusKiB("VmHWM:") - base;
            if constexpr (requires { scene.WheelLogBytes(); }) out.wheelLogKiB = long(scene.WheelLogBytes() / 1024);
        }
        ssize_t written = write(fds[1], &out, sizeof out);
        _exit(written == sizeof out ? 0 : 1);
    }
    close(fds[1]);
    if (pid > 0) {
        if (read(fds[0], &figures, sizeof figures) != ssize_t(sizeof figures)) figures = {};
        waitpid(pid, nullptr, 0);
    }
    close(fds[0]);
    return figures;
}

void CityMemory(benchmark::State& state) {
    MemoryFigures c, b;
    for (auto _ : state) {
        c = InChild<ComponentCity>();
        b = InChild<BulletCity>();
    }
    state.counters["components_peak_mib"] = double(c.peakKiB) / 1024;
    state.counters["bullet_peak_mib"] = double(b.peakKiB) / 1024;
    state.counters["components_over_bullet"] = b.peakKiB > 0 ? double(c.peakKiB) / double(b.peakKiB) : 0;
    state.counters["wheel_log_mib"] = double(c.wheelLogKiB) / 1024;
    state.counters["last_allocating_step"] = double(c.lastAllocatingStep);
    state.counters["bullet_last_allocating_step"] = double(b.lastAllocatingStep);
}
BENCHMARK(CityMemory)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
