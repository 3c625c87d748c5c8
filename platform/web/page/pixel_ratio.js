// The canvas's pixels per CSS pixel, for SDL's drawing buffer and everything else that asks: the
// device's, at most 2. At a phone's 3 the software-drawn frame costs more than twice as much as at 2
// while the text looks no sharper at arm's length; 2 keeps it crisp and at the display's frame rate.
mergeInto(LibraryManager.library, {
  emscripten_get_device_pixel_ratio: function () {
    return Math.min(2, (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1);
  },
});
