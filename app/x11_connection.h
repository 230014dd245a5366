#pragma once

namespace cvvd {

// From now on, a broken connection to the X server (the server stopped or
// was killed) ends the program at once with its own message on standard
// error and exit status 1. Does nothing where the program is built without X.
void WatchX11Connection();

}  // namespace cvvd
