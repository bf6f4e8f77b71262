// The unit of qelvo_test_pch, the target that precompiles the headers every
// test unit parses (cmake/qelvo.cmake); it has nothing of its own.
