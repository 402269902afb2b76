/*
 * Checks and writes the outputs a command was asked for. A command first passes its list to
 * check_output_names and check_output_places, which stop at the first problem and return its exit
 * code, then calls write_output for each output. Every step asks is_stdout, so "-" and other names
 * of standard output are treated alike, and report_stream uses the same test to keep report lines
 * out of the data.
 */
#include "cli/outputs.h"

#include <cerrno>
#include <cstring>

#include "app/texts/output_words.h"
#include "cli/cli.h"
#include "platform/console.h"
#include "platform/file/file.h"

namespace orvelo::cli {

namespace {

// "-", or a name for this process's standard output itself (/dev/stdout, or the file that
// standard output was sent to): written through the stream, so that nothing else there is lost.
bool is_stdout(const std::string& name) {
    return name == kStandardOutputName || names_standard_output(name);
}

}  // namespace

bool write_file(const std::string& path, const AtomicWriteFn& write, std::string& error,
                OutputSync sync) {
    OutputFailure failure;
    if (replace_file_atomically(path, write, failure, sync)) return true;
    error = output_failure_words(failure, Language::kEnglish);
    return false;
}

std::string output_words(const std::string& name) {
    return name == kStandardOutputName ? std::string("standard output") : "'" + name + "'";
}

int check_output_names(const std::string& picture, const std::vector<OutputName>& outputs) {
    for (size_t i = 0; i < outputs.size(); ++i) {
        const OutputName& o = outputs[i];
        if (o.name.empty()) continue;
        if (!is_stdout(o.name) && o.name.back() == '/')
            return usage_error(o.option + " " + output_words(o.name) +
                               " names a folder; give the name of a file");
        if (is_stdout(o.name) && stdout_is_terminal())
            return usage_error(o.option + " " + o.name +
                               ": standard output is a terminal; redirect it to a file or a "
                               "program");
        if (!is_stdout(o.name) && names_same_file(picture, o.name))
            return usage_error(o.option + " " + output_words(o.name) +
                               " is the picture itself, which would be overwritten");
        // Comparing only with earlier entries tests each pair once and lets the message name the
        // options in list order.
        for (size_t j = 0; j < i; ++j) {
            const OutputName& earlier = outputs[j];
            if (earlier.name.empty()) continue;
            // Standard output matches only standard output: "-" and "/dev/stdout" clash, while "-"
            // and "x.bin" do not. names_same_file is asked only when both are ordinary names.
            const bool same = is_stdout(o.name) || is_stdout(earlier.name)
                                  ? is_stdout(o.name) && is_stdout(earlier.name)
                                  : names_same_file(o.name, earlier.name);
            if (same)
                return usage_error(earlier.option + " and " + o.option + " name the same file (" +
                                   output_words(o.name) + ")");
        }
    }
    return kExitOk;
}

int check_output_places(const std::vector<OutputName>& outputs) {
    for (const OutputName& o : outputs) {
        OutputFailure failure;
        if (!o.name.empty() && !is_stdout(o.name) && !check_output_path(o.name, failure))
            return report_error(output_failure_words(failure, Language::kEnglish));
    }
    return kExitOk;
}

bool write_output(const std::string& name, const AtomicWriteFn& write, std::string& error,
                  OutputSync sync) {
    if (!is_stdout(name)) return write_file(name, write, error, sync);
    // Must precede the first byte written, since a text-mode stream on Windows would turn line
    // feeds into CR LF.
    use_binary_stdout();
    if (!write(stdout, error)) return false;
    // Cleared so that the message cannot show an error left by an earlier call.
    errno = 0;
    // The flush brings out errors of bytes still buffered; ferror also catches a write that failed
    // earlier, for which errno may now be 0, hence the EIO below.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        error = std::string("cannot write to standard output: ") +
                std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

std::FILE* report_stream(const std::vector<OutputName>& outputs) {
    for (const OutputName& o : outputs)
        if (is_stdout(o.name)) return stderr;
    return stdout;
}

}  // namespace orvelo::cli
