// The addresses of the page's downloads (blob: URLs), made and revoked
// here alone: each download's bytes get one address, kept while the state
// offers them.

const addresses = new Map();

export function addressOf(bytes) {
  if (!addresses.has(bytes)) {
    addresses.set(
      bytes,
      URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" })),
    );
  }
  return addresses.get(bytes);
}

// Revokes the address of every download that offered no longer holds.
export function keepOnly(offered) {
  for (const [bytes, url] of addresses) {
    if (!offered.has(bytes)) {
      URL.revokeObjectURL(url);
      addresses.delete(bytes);
    }
  }
}
