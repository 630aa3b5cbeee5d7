// The one source of kestrel_test_pch, the target that precompiles GoogleTest and
// GoogleMock for every test binary (tests/CMakeLists.txt).
