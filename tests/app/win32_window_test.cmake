# The Windows window, driven under wine on Xvfb (added below).
