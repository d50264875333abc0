// cindra-render: renders a scene file or a cache file through cindrafx_krael, without 3ds Max.

#include "host/cli/files.h"
#include "host/cli/image_file.h"
#include "host/cli/program/console.h"
#include "host/cli/program/library_log.h"
#include "host/cli/scene.h"
#include "kutils/abort_query.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <deque>
#include <iomanip>
#include <sstream>

namespace Cli {
namespace {

struct Options {
    std::string input;
    std::string output;
    double frame = 0;
    bool frameGiven = false;
    int threads = 0;
    std::vector<std::string> assignments;
};

/// Says what it takes in the words of the scene's own range checks.
template <class Number>
CLI::Validator isNumberWithin(const char* kind, Number low, Number high)
{
    return CLI::Validator(
        [=](const std::string& text) {
            Number value;
            if (!CLI::detail::lexical_cast(text, value))
                return text + " is not " + kind;
            if (value >= low && value <= high)
                return std::string();
            std::ostringstream range;
            range << std::setprecision(10) << "must be " << kind << " from " << low << " to " << high;
            return range.str();
        },
        "");
}

constexpr int kExitBySignal = 128; ///< Plus the signal's number, as shells have it.
std::atomic<int> interrupted;      ///< By which signal.

/// Reading a cache and setting up a render ask for an abort between items, but a pass that does not would keep Ctrl-C
/// from ending the program; so a second Ctrl-C kills.
void onInterrupt(int signal)
{
    std::signal(SIGINT, SIG_DFL);
    interrupted = signal;
    Krender::abortRender();
}

class ConsoleMonitor final : public Krender::RenderMonitor {
public:
    ~ConsoleMonitor() override { clearProgress(); }

    /// The signal may have come before the render began.
    bool wantsAbort() override { return interrupted != 0; }

    void progress(float fraction) override
    {
        const int percent = int(fraction * 100);
        if (showProgress_ && percent != std::exchange(percent_, percent))
            std::fprintf(stderr, "\rRendering %3d%%", percent);
    }

    void message(KUtils::MessageLevel level, const char* text) override
    {
        if (level != KUtils::MessageLevel::Error && level != KUtils::MessageLevel::Warning)
            return;
        clearProgress();
        std::fprintf(stderr, "%s %s\n", level == KUtils::MessageLevel::Error ? "[ERROR]" : "[WARNING]", text);
    }

private:
    static constexpr int kNotShown = -1;

    void clearProgress()
    {
        if (std::exchange(percent_, kNotShown) != kNotShown)
            std::fprintf(stderr, "\r%14s\r", "");
    }

    const bool showProgress_ = isStderrTerminal();
    int percent_ = kNotShown;
};

/// The picture, then one file for each element: fire.png, fire.shadow.png.
std::deque<PendingFile> openOutputs(const std::string& picture, const Krender::RenderJob& job)
{
    std::deque<PendingFile> files;
    files.emplace_back(picture);
    for (const Krender::Element& element : job.elements)
        files.emplace_back(toText(toPath(picture).replace_extension(toPath(element.name + extensionOf(picture)))));
    return files;
}

Krender::RenderStatus renderWithProgress(Scene& scene, Krender::FrameBuffer& frameBuffer)
{
    ConsoleMonitor monitor;
    return scene.render(frameBuffer, monitor);
}

int run(const Options& options)
{
    const std::string output = options.output.empty() ? toText(toPath(options.input).stem()) + ".png" : options.output;
    const ImageFormat format = imageFormatOf(output);
    SceneFile file = SceneFile::load(options.input);
    for (const std::string& assignment : options.assignments)
        file.set(assignment);

    for (const int signal : {SIGINT, SIGTERM}) // So that neither leaves drafts or the log behind.
        std::signal(signal, onInterrupt);
    KUtils::setAbortQuery([] { return interrupted != 0; }); // For the frames that this program reads itself.
    if (options.threads > 0)                                // The bridge's own passes go by this.
        setEnvironment("KRAEL_NUM_THREADS", std::to_string(options.threads));
    const LibraryLog log;
    Scene scene(std::move(file));
    scene.job().threads = options.threads;
    std::deque<PendingFile> outputs = openOutputs(output, scene.job());
    scene.seek(options.frame);
    if (interrupted)
        return kExitBySignal + interrupted;
    for (const std::string& line :
         scene.emptyVolumes()) // A picture of the background alone would pass for a right one.
        std::fprintf(stderr, "[WARNING] %s\n", line.c_str());
    for (const std::string& line : scene.unseenContents()) // So would a black one.
        std::fprintf(stderr, "[WARNING] %s\n", line.c_str());
    if (options.frameGiven)
        for (const std::string& name : scene.stillCaches())
            std::fprintf(stderr,
                         "[WARNING] --frame %g: %s has no #### for the frame in its name, so every frame shows it\n",
                         options.frame, name.c_str());

    Krender::FrameBuffer frameBuffer(scene.job());
    const Krender::RenderStatus status = renderWithProgress(scene, frameBuffer);
    log.printProblems();
    if (interrupted)
        return kExitBySignal + interrupted;
    if (status != Krender::RenderStatus::Finished)
        throw std::runtime_error(options.input + ": the render did not finish");

    for (size_t i = 0; i < outputs.size(); ++i)
        outputs[i].write(
            encodeImage(format, i == 0 ? frameBuffer.picture() : frameBuffer.element(i - 1), scene.job().width));
    for (PendingFile& pending : outputs) {
        pending.commit();
        std::puts(pending.path().c_str());
    }
    return EXIT_SUCCESS;
}

} // namespace
} // namespace Cli

int main(int argc, char** argv)
{
    Cli::Options options;
    CLI::App app("Renders cached fluid simulations through cindrafx_krael.", "cindra-render");
    app.add_option("SCENE", options.input, "A scene (.toml), or a cache (.ovr, .vdb) to show with the defaults")
        ->required();
    app.add_option("-o,--output", options.output, "OUT.png or OUT.exr; by default the scene's name with .png");
    app.add_option("--frame", options.frame, "2.5 renders between two frames")
        ->check(Cli::isNumberWithin<double>("a number", -1e6, 1e6));
    app.add_option("--threads", options.threads, "By default one for each processor")
        ->check(Cli::isNumberWithin<int>("a whole number", 1, 1024));
    app.add_option("--set", options.assignments, "NAME.PARAM=VALUE, such as fire.rendMode=1 or image.width=320")
        ->allow_extra_args(false);
    app.allow_windows_style_options(false);

    try {
        std::vector<std::string> arguments = Cli::commandLine(argc, argv);
        std::ranges::reverse(arguments);
        app.parse(std::move(arguments));
        options.frameGiven = app.count("--frame") > 0;
        return Cli::run(options);
    } catch (const CLI::Success& help) {
        return app.exit(help);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "cindra-render: %s: out of memory\n", options.input.c_str());
    } catch (const std::exception& error) {
        if (Cli::interrupted) // A read that the signal cut short is no fault of the scene.
            return Cli::kExitBySignal + Cli::interrupted;
        std::fprintf(stderr, "cindra-render: %s\n", error.what());
    }
    return EXIT_FAILURE;
}
