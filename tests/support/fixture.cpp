// The shared test fixture lives here.
namespace TestSupport {}
