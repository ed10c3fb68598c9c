// The worker's side of the model reader (BrowserModelReader.cpp): the Files
// that the page handed over, by name, read with FileReaderSync over slices,
// so that only the bytes asked for are ever read into memory.
mergeInto(LibraryManager.library, {
  quilmo_file_open: function (namePointer, lengthPointer) {
    var name = UTF8ToString(namePointer);
    var file = Module.quilmoFiles ? Module.quilmoFiles.get(name) : undefined;
    if (!file) {
      return -1;  // no such file
    }
    try {
      // Reading its first byte tells whether the File can still be read.
      new FileReaderSync().readAsArrayBuffer(file.slice(0, 1));
    } catch (error) {
      return error && error.name === 'NotFoundError' ? -1 : -2;  // gone, or unreadable
    }
    Module.quilmoHandles = Module.quilmoHandles || new Map();
    Module.quilmoNextHandle = (Module.quilmoNextHandle || 0) + 1;
    Module.quilmoHandles.set(Module.quilmoNextHandle, file);
    HEAPF64[lengthPointer >> 3] = file.size;
    return Module.quilmoNextHandle;
  },
  quilmo_file_read: function (handle, offset, size, into) {
    var file = Module.quilmoHandles.get(handle);
    try {
      var bytes = new Uint8Array(
          new FileReaderSync().readAsArrayBuffer(file.slice(offset, offset + size)));
      HEAPU8.set(bytes, into);
      return bytes.length;
    } catch (error) {
      return -1;
    }
  },
  quilmo_file_close: function (handle) {
    if (Module.quilmoHandles) {
      Module.quilmoHandles.delete(handle);
    }
  },
  // Told during a load, at least every 50 ms of its work; false ends it.
  quilmo_load_progress: function (walked, length) {
    return Module.onLoadProgress ? (Module.onLoadProgress(walked, length) ? 1 : 0) : 1;
  },
});
