'use strict';

// A refusal with an HTTP status and an upper-case code; extra members (reasons,
// nextAllowedAt) travel in the JSON body next to the code.
class ApiError extends Error {
  constructor(status, code, extra = {}) {
    super(code);
    this.status = status;
    this.code = code;
    this.extra = extra;
  }

  body() {
    return { code: this.code, ...this.extra };
  }
}

module.exports = { ApiError };
