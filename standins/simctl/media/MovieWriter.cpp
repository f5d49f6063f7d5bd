/*
 * Loads the encoder module when a movie is first asked for and passes the call on to its entry
 * point, turning a loading failure into one line of text.
 */
#include "MovieWriter.h"

#include "MediaModule.h"

namespace quorvel::standin {

std::expected<std::unique_ptr<MovieWriter>, QString> MovieWriter::create(const QString& path, QSize frameSize,
                                                                          VideoCodec codec)
{
    const auto entry = MediaModule::entryPoint("xcrun-movie.so", "quorvelStandinCreateMovieWriter");
    if (!entry)
        return std::unexpected(QString::fromStdString(Text::join(entry.error().headline, " ")));
    // The declaration supplies just the pointer's type here; nothing links against the module, so
    // its signature must match this one.
    return reinterpret_cast<decltype(&quorvelStandinCreateMovieWriter)>(*entry)(path, frameSize, codec);
}

} // namespace quorvel::standin
