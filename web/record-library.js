// The recorder's side of the worker (record-worker.js): the share of the recording made so far,
// handed to Module.onProgress when the worker gives one.
mergeInto(LibraryManager.library, {
  quillo_record_progress: function(share) {
    if (Module.onProgress) Module.onProgress(share);
  },
});
