// The WASI calls that the programs' module imports, served from a folder
// in memory: the game's files by name, the run's arguments, its input
// handed over a line at each read as a terminal does, and what it prints
// on each stream. Only these calls are served: a module that imports any
// other is refused before it starts.

const ERRNO = { SUCCESS: 0, BADF: 8, EXIST: 20, INVAL: 28, ISDIR: 31, NOENT: 44, NOTDIR: 54 };
const FILETYPE = { CHARACTER_DEVICE: 2, DIRECTORY: 3, REGULAR_FILE: 4 };
const OFLAGS = { CREAT: 1, DIRECTORY: 2, EXCL: 4, TRUNC: 8 };
const WHENCE = { SET: 0, CUR: 1, END: 2 };
const FOLDER_FD = 3; // the one folder given to the program, as "/"
const ALL_RIGHTS = 0xffffffffn;
// The standard streams' rights: reading and writing, but not seeking or
// telling, which makes them terminals to the C library (line-buffered).
const STREAM_RIGHTS = (1n << 1n) | (1n << 6n);

// A run's end by proc_exit, with its status.
class ProgramExit {
  constructor(status) {
    this.status = status;
  }
}

// The calls, each given the running program's state; names as the module
// imports them.
const CALLS = {
  args_sizes_get(running, countAt, sizeAt) {
    const view = running.view();
    view.setUint32(countAt, running.args.length, true);
    view.setUint32(sizeAt, running.args.reduce((size, arg) => size + arg.length + 1, 0), true);
    return ERRNO.SUCCESS;
  },
  args_get(running, pointersAt, textAt) {
    let at = textAt;
    running.args.forEach((arg, index) => {
      running.view().setUint32(pointersAt + 4 * index, at, true);
      running.bytes().set(arg, at);
      running.bytes()[at + arg.length] = 0;
      at += arg.length + 1;
    });
    return ERRNO.SUCCESS;
  },
  fd_prestat_get(running, fd, at) {
    if (fd !== FOLDER_FD) {
      return ERRNO.BADF;
    }
    running.view().setUint8(at, 0); // a folder
    running.view().setUint32(at + 4, 1, true);
    return ERRNO.SUCCESS;
  },
  fd_prestat_dir_name(running, fd, at, length) {
    if (fd !== FOLDER_FD || length < 1) {
      return ERRNO.BADF;
    }
    running.bytes()[at] = 0x2f; // "/"
    return ERRNO.SUCCESS;
  },
  fd_fdstat_get(running, fd, at) {
    const open = running.fds.get(fd);
    if (!open) {
      return ERRNO.BADF;
    }
    const view = running.view();
    const stream = open.kind === "stream";
    view.setUint8(at, stream ? FILETYPE.CHARACTER_DEVICE : fileType(open));
    view.setUint16(at + 2, 0, true);
    view.setBigUint64(at + 8, stream ? STREAM_RIGHTS : ALL_RIGHTS, true);
    view.setBigUint64(at + 16, stream ? 0n : ALL_RIGHTS, true);
    return ERRNO.SUCCESS;
  },
  fd_filestat_get(running, fd, at) {
    const open = running.fds.get(fd);
    if (!open) {
      return ERRNO.BADF;
    }
    const size = open.kind === "file" ? running.files.get(open.name).length : 0;
    writeFilestat(running, at, open.kind === "stream" ? FILETYPE.CHARACTER_DEVICE : fileType(open), size, fd);
    return ERRNO.SUCCESS;
  },
  path_filestat_get(running, fd, flags, pathAt, pathLength, at) {
    const name = running.path(fd, pathAt, pathLength);
    if (name === null) {
      return ERRNO.BADF;
    }
    if (name === "") {
      writeFilestat(running, at, FILETYPE.DIRECTORY, 0, FOLDER_FD);
      return ERRNO.SUCCESS;
    }
    if (!running.files.has(name)) {
      return ERRNO.NOENT;
    }
    writeFilestat(running, at, FILETYPE.REGULAR_FILE, running.files.get(name).length, inode(running, name));
    return ERRNO.SUCCESS;
  },
  path_open(running, fd, dirflags, pathAt, pathLength, oflags, rightsBase, rightsInheriting, fdflags, fdAt) {
    const name = running.path(fd, pathAt, pathLength);
    if (name === null) {
      return ERRNO.BADF;
    }
    let open;
    if (name === "") {
      if (oflags & (OFLAGS.CREAT | OFLAGS.TRUNC)) {
        return ERRNO.ISDIR;
      }
      open = { kind: "folder" };
    } else {
      const exists = running.files.has(name);
      if (oflags & OFLAGS.DIRECTORY) {
        return exists ? ERRNO.NOTDIR : ERRNO.NOENT;
      }
      if (exists && oflags & OFLAGS.CREAT && oflags & OFLAGS.EXCL) {
        return ERRNO.EXIST;
      }
      if (!exists && !(oflags & OFLAGS.CREAT)) {
        return ERRNO.NOENT;
      }
      if (!exists || oflags & OFLAGS.TRUNC) {
        running.files.set(name, new Uint8Array(0));
        running.written.add(name);
      }
      open = { kind: "file", name, position: 0 };
    }
    const opened = running.nextFd++;
    running.fds.set(opened, open);
    running.view().setUint32(fdAt, opened, true);
    return ERRNO.SUCCESS;
  },
  fd_close(running, fd) {
    if (!running.fds.has(fd) || fd <= FOLDER_FD) {
      return ERRNO.BADF;
    }
    running.fds.delete(fd);
    return ERRNO.SUCCESS;
  },
  fd_sync(running, fd) {
    return running.fds.has(fd) ? ERRNO.SUCCESS : ERRNO.BADF;
  },
  fd_seek(running, fd, offset, whence, at) {
    const open = running.fds.get(fd);
    if (!open || open.kind !== "file") {
      return open ? ERRNO.INVAL : ERRNO.BADF;
    }
    const base = [0, open.position, running.files.get(open.name).length][whence];
    const position = base + Number(offset);
    if (base === undefined || position < 0) {
      return ERRNO.INVAL;
    }
    open.position = position;
    running.view().setBigUint64(at, BigInt(position), true);
    return ERRNO.SUCCESS;
  },
  fd_read(running, fd, iovs, count, at) {
    return transfer(running, fd, iovs, count, at, null, read);
  },
  fd_pread(running, fd, iovs, count, offset, at) {
    return transfer(running, fd, iovs, count, at, Number(offset), read);
  },
  fd_write(running, fd, iovs, count, at) {
    return transfer(running, fd, iovs, count, at, null, write);
  },
  fd_pwrite(running, fd, iovs, count, offset, at) {
    return transfer(running, fd, iovs, count, at, Number(offset), write);
  },
  fd_readdir(running, fd, bufferAt, length, cookie, at) {
    const open = running.fds.get(fd);
    if (!open || open.kind !== "folder") {
      return ERRNO.BADF;
    }
    const names = [".", "..", ...running.files.keys()];
    const entries = [];
    for (let index = Number(cookie); index < names.length; index++) {
      const name = new TextEncoder().encode(names[index]);
      const entry = new Uint8Array(24 + name.length);
      const view = new DataView(entry.buffer);
      view.setBigUint64(0, BigInt(index + 1), true);
      view.setBigUint64(8, BigInt(index < 2 ? FOLDER_FD : inode(running, names[index])), true);
      view.setUint32(16, name.length, true);
      view.setUint8(20, index < 2 ? FILETYPE.DIRECTORY : FILETYPE.REGULAR_FILE);
      entry.set(name, 24);
      entries.push(entry);
    }
    // As many bytes as fit; a last entry cut short tells the C library to
    // ask again with more room.
    let used = 0;
    for (const entry of entries) {
      const part = entry.subarray(0, Math.min(entry.length, length - used));
      running.bytes().set(part, bufferAt + used);
      used += part.length;
      if (used === length) {
        break;
      }
    }
    running.view().setUint32(at, used, true);
    return ERRNO.SUCCESS;
  },
  proc_exit(running, status) {
    throw new ProgramExit(status);
  },
};

function fileType(open) {
  return open.kind === "folder" ? FILETYPE.DIRECTORY : FILETYPE.REGULAR_FILE;
}

// Each file's number, by its name's place in the folder, from 4 on.
function inode(running, name) {
  return [...running.files.keys()].indexOf(name) + FOLDER_FD + 1;
}

function writeFilestat(running, at, type, size, number) {
  const view = running.view();
  for (let offset = 0; offset < 64; offset += 8) {
    view.setBigUint64(at + offset, 0n, true);
  }
  view.setBigUint64(at + 8, BigInt(number), true);
  view.setUint8(at + 16, type);
  view.setBigUint64(at + 24, 1n, true);
  view.setBigUint64(at + 32, BigInt(size), true);
}

// Reads into or writes from each of count buffers (iovs), at the file's
// position (moving it) or at offset; at gets the bytes moved.
function transfer(running, fd, iovs, count, at, offset, move) {
  const open = running.fds.get(fd);
  if (!open || open.kind === "folder") {
    return open ? ERRNO.ISDIR : ERRNO.BADF;
  }
  let moved = 0;
  let position = offset ?? open.position ?? 0;
  for (let index = 0; index < count; index++) {
    const bufferAt = running.view().getUint32(iovs + 8 * index, true);
    const length = running.view().getUint32(iovs + 8 * index + 4, true);
    const done = move(running, open, bufferAt, length, position);
    moved += done;
    position += done;
    if (done < length) {
      break;
    }
  }
  if (offset === null && open.kind === "file") {
    open.position = position;
  }
  running.view().setUint32(at, moved, true);
  return ERRNO.SUCCESS;
}

function read(running, open, bufferAt, length, position) {
  if (open.kind === "stream") {
    return open.fd === 0 ? running.readInput(bufferAt, length) : 0;
  }
  const file = running.files.get(open.name);
  const part = file.subarray(position, Math.min(file.length, position + length));
  running.bytes().set(part, bufferAt);
  return part.length;
}

function write(running, open, bufferAt, length, position) {
  const bytes = running.bytes().subarray(bufferAt, bufferAt + length);
  if (open.kind === "stream") {
    running.print(open.fd, bytes);
    return length;
  }
  // A file given to the run is copied at its first write: the caller's
  // bytes stay as they were, and a file only read is never copied.
  let file = running.files.get(open.name);
  if (position + length > file.length || !running.written.has(open.name)) {
    const copy = new Uint8Array(Math.max(file.length, position + length));
    copy.set(file);
    file = copy;
    running.written.add(open.name);
  }
  file.set(bytes, position);
  running.files.set(open.name, file);
  return length;
}

// The state of one run: its memory, arguments, folder, descriptors, input
// and what it printed.
function newRunning(program, args, input, files) {
  const encoder = new TextEncoder();
  const running = {
    memory: null,
    args: [program, ...args].map((arg) => encoder.encode(arg)),
    files: new Map(files),
    written: new Set(),
    fds: new Map([0, 1, 2].map((fd) => [fd, { kind: "stream", fd }])),
    nextFd: FOLDER_FD + 1,
    input: encoder.encode(input),
    inputAt: 0,
    streams: { 1: [], 2: [] },
    both: [],
    view: () => new DataView(running.memory.buffer),
    bytes: () => new Uint8Array(running.memory.buffer),
  };
  running.fds.set(FOLDER_FD, { kind: "folder" });
  // A path under the folder, as the name of a file in it ("" for the
  // folder itself), or null for any other descriptor.
  running.path = (fd, at, length) => {
    if (running.fds.get(fd)?.kind !== "folder") {
      return null;
    }
    const path = new TextDecoder().decode(running.bytes().subarray(at, at + length));
    return path.replace(/^(\.\/)+/, "").replace(/^\.$/, "");
  };
  // The input, a line at each read, as a terminal hands it over; each
  // answer stands where it was read in what the run printed.
  running.readInput = (at, length) => {
    const rest = running.input.subarray(running.inputAt);
    const lineEnd = rest.indexOf(0x0a);
    const line = rest.subarray(0, Math.min(length, lineEnd < 0 ? rest.length : lineEnd + 1));
    running.bytes().set(line, at);
    running.inputAt += line.length;
    running.both.push(...line);
    return line.length;
  };
  running.print = (fd, bytes) => {
    running.streams[fd].push(...bytes);
    running.both.push(...bytes);
  };
  return running;
}

// The calls a module imports that this shim does not serve.
function unservedImports(module) {
  return WebAssembly.Module.imports(module)
    .filter((wanted) => wanted.module !== "wasi_snapshot_preview1" || !(wanted.name in CALLS))
    .map((wanted) => `${wanted.module}.${wanted.name}`);
}

// Runs the module's program by its name, with args, input and a copy of
// files; resolves to its exit status, what it printed on each stream and
// on both in order, and the files as it left them.
export async function runWasi(module, program, args, input, files) {
  const unserved = unservedImports(module);
  if (unserved.length > 0) {
    throw new Error(`the programs' module asks for calls the page does not serve: ${unserved.join(", ")}`);
  }
  const running = newRunning(program, args, input, files);
  const served = {};
  for (const [name, call] of Object.entries(CALLS)) {
    served[name] = (...values) => call(running, ...values);
  }
  const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: served });
  running.memory = instance.exports.memory;
  let status = 0;
  try {
    instance.exports._start();
  } catch (error) {
    if (!(error instanceof ProgramExit)) {
      throw error;
    }
    status = error.status;
  }
  const text = (bytes) => new TextDecoder().decode(new Uint8Array(bytes));
  return {
    status,
    output: text(running.streams[1]),
    errors: text(running.streams[2]),
    printed: text(running.both),
    files: running.files,
  };
}
