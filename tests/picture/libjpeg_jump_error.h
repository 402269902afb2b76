// libjpeg-turbo's errors as a jump back to the caller's setjmp, its messages kept off stderr:
// the test tools that use it report failure through their result.
#pragma once

#include <cstdio>
// jpeglib.h needs <cstdio> first.
#include <jpeglib.h>

#include <csetjmp>

namespace orvelo::test {

struct JumpError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

inline void jump_back(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JumpError*>(cinfo->err)->jump, 1);
}
inline void keep_quiet(j_common_ptr) {}

// Makes `err` the error manager of a compress or decompress object; the caller then calls
// setjmp(err.jump) before the first libjpeg call that may fail.
template <typename Cinfo>
void use_jump_error(Cinfo& cinfo, JumpError& err) {
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jump_back;
    err.mgr.output_message = keep_quiet;
}

}  // namespace orvelo::test
