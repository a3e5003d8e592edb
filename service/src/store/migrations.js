'use strict';
// The schema as a list of steps, each applied once per database in this order. One list serves
// both stores: `t` spells the few things the two dialects write differently. Ordering columns
// (`seq`) count up with every insert, so "display order" is insertion order and survives restarts.
// A new step goes at the end; a step already applied somewhere is never edited.
const MIGRATIONS = [
  {
    id: 1,
    name: 'accounts, friends, spaces, channels, invites and messages',
    sql: (t) => `
CREATE TABLE IF NOT EXISTS users (
  seq ${t.serial},
  id TEXT NOT NULL UNIQUE,
  username TEXT NOT NULL UNIQUE,
  email TEXT NOT NULL UNIQUE,
  display_name TEXT NOT NULL,
  avatar_url TEXT,
  status_text TEXT,
  password_hash TEXT NOT NULL,
  created_at TEXT NOT NULL,
  username_changed_at TEXT
);
CREATE TABLE IF NOT EXISTS refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  expires_at ${t.bigint} NOT NULL
);
CREATE INDEX IF NOT EXISTS refresh_tokens_user ON refresh_tokens(user_id);
CREATE TABLE IF NOT EXISTS friendships (
  seq ${t.serial},
  user_a TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  user_b TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  UNIQUE (user_a, user_b),
  CHECK (user_a${t.bytewise} < user_b${t.bytewise})
);
CREATE TABLE IF NOT EXISTS friend_requests (
  seq ${t.serial},
  id TEXT NOT NULL UNIQUE,
  from_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  to_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  UNIQUE (from_id, to_id)
);
CREATE TABLE IF NOT EXISTS spaces (
  seq ${t.serial},
  id TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  is_dm INTEGER NOT NULL,
  dm_key TEXT UNIQUE,
  owner_id TEXT REFERENCES users(id) ON DELETE SET NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS space_members (
  seq ${t.serial},
  space_id TEXT NOT NULL REFERENCES spaces(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  joined_at TEXT NOT NULL,
  UNIQUE (space_id, user_id)
);
CREATE INDEX IF NOT EXISTS space_members_user ON space_members(user_id);
CREATE TABLE IF NOT EXISTS channels (
  seq ${t.serial},
  id TEXT NOT NULL UNIQUE,
  space_id TEXT NOT NULL REFERENCES spaces(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  type TEXT NOT NULL CHECK (type IN ('TEXT', 'VOICE')),
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS channels_space ON channels(space_id);
CREATE TABLE IF NOT EXISTS invites (
  code TEXT PRIMARY KEY,
  space_id TEXT NOT NULL REFERENCES spaces(id) ON DELETE CASCADE,
  created_by TEXT REFERENCES users(id) ON DELETE SET NULL,
  created_at TEXT NOT NULL,
  expires_at ${t.bigint} NOT NULL,
  max_uses INTEGER NOT NULL,
  uses INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS messages (
  seq ${t.serial},
  id TEXT NOT NULL UNIQUE,
  channel_id TEXT NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
  author_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  content TEXT NOT NULL,
  sticker_id TEXT,
  client_temp_id TEXT,
  created_at TEXT NOT NULL,
  edited_at TEXT
);
CREATE INDEX IF NOT EXISTS messages_channel ON messages(channel_id, seq);
-- A retried send carries the same clientTempId; this makes the retry find the first copy.
CREATE UNIQUE INDEX IF NOT EXISTS messages_client_temp
  ON messages(author_id, client_temp_id) WHERE client_temp_id IS NOT NULL;
`,
  },
  {
    id: 2,
    name: 'secrets the nodes of one service share',
    sql: () => `
CREATE TABLE IF NOT EXISTS service_secrets (
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
`,
  },
  {
    id: 3,
    name: 'read positions',
    // Where each user has read up to in each channel: the last message read, kept by its `seq`,
    // so the position only ever moves down the channel and outlives the message itself.
    sql: (t) => `
CREATE TABLE IF NOT EXISTS read_positions (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  channel_id TEXT NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
  message_seq ${t.bigint} NOT NULL,
  message_id TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (user_id, channel_id)
);
`,
  },
  {
    id: 4,
    name: 'replies and reactions',
    // A reply names the message it answers; when that one is deleted the reply stays and names
    // none. Reactions go with their message.
    sql: (t) => `
ALTER TABLE messages ADD COLUMN reply_to_id TEXT REFERENCES messages(id) ON DELETE SET NULL;
CREATE INDEX IF NOT EXISTS messages_reply_to ON messages(reply_to_id);
CREATE TABLE IF NOT EXISTS message_reactions (
  seq ${t.serial},
  message_id TEXT NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  emoji TEXT NOT NULL,
  created_at TEXT NOT NULL,
  UNIQUE (message_id, user_id, emoji)
);
`,
  },
  {
    id: 5,
    name: 'attachments',
    // An uploaded file, first on its own (message_id null) and then on the one message it was
    // sent with, in `position` order. The bytes live in the attachments folder under the id.
    sql: (t) => `
CREATE TABLE IF NOT EXISTS attachments (
  seq ${t.serial},
  id TEXT NOT NULL UNIQUE,
  channel_id TEXT NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
  uploader_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  message_id TEXT REFERENCES messages(id) ON DELETE CASCADE,
  position INTEGER,
  name TEXT NOT NULL,
  type TEXT NOT NULL,
  size ${t.bigint} NOT NULL,
  width INTEGER,
  height INTEGER,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS attachments_message ON attachments(message_id, position);
CREATE INDEX IF NOT EXISTS attachments_uploader ON attachments(uploader_id, channel_id);
`,
  },
  {
    id: 6,
    name: 'full-text search over message texts',
    // Every message text indexed by its three-character pieces, so that a part of a word finds it
    // ("адрес" finds "адреса"), case aside. Triggers keep the index in step with every insert,
    // change of the text and deletion, whatever makes them; existing messages are indexed here.
    sql: (t) => (t.dialect === 'postgres' ? `
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE INDEX IF NOT EXISTS messages_content_search
  ON messages USING gin (lower(content COLLATE "und-x-icu") gin_trgm_ops);
` : `
CREATE VIRTUAL TABLE IF NOT EXISTS messages_search
  USING fts5(content, content='messages', content_rowid='seq', tokenize='trigram');
CREATE TRIGGER IF NOT EXISTS messages_search_insert AFTER INSERT ON messages BEGIN
  INSERT INTO messages_search (rowid, content) VALUES (new.seq, new.content);
END;
CREATE TRIGGER IF NOT EXISTS messages_search_delete AFTER DELETE ON messages BEGIN
  INSERT INTO messages_search (messages_search, rowid, content) VALUES ('delete', old.seq, old.content);
END;
CREATE TRIGGER IF NOT EXISTS messages_search_update AFTER UPDATE OF content ON messages BEGIN
  INSERT INTO messages_search (messages_search, rowid, content) VALUES ('delete', old.seq, old.content);
  INSERT INTO messages_search (rowid, content) VALUES (new.seq, new.content);
END;
INSERT INTO messages_search (messages_search) VALUES ('rebuild');
`),
  },
];

module.exports = { MIGRATIONS };
