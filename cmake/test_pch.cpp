// The unit that precompiles cmake/test_pch.h for every test target.
