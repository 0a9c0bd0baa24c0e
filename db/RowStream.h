#pragma once

#include "db/Dataset.h"

#include <functional>

namespace db {

// A result streamed rather than held: the dataset's result is fetched on a thread of its own,
// a batch of up to batchRows rows at a time, while the calling thread works on the batch
// before: each batch is shown as the dataset's rows (Dataset::showBatch) and `shown` is called
// on the calling thread. At most three batches are held at any time (the one shown, one
// waiting and the one being fetched), whatever the size of the result. A result with blobs
// is worked on while the fetch waits, since reading a blob shares the connection with it.
//
// A failure of the execution or of the fetch (DatabaseError, ParameterError, ResultTooLarge)
// is thrown here once the batches fetched before it were shown; an exception thrown by `shown`
// stops the fetch and is thrown here once the fetch has ended. The dataset is left showing the
// last batch.
void streamRows(Dataset &dataset, int batchRows, const std::function<void()> &shown);

} // namespace db
