'use strict';
const { quoteOf } = require('../messageRules');
// Row → API record mapping. Columns for a user joined under a prefix are read with `prefix`.

function toUser(row) {
  return {
    id: row.id,
    username: row.username,
    displayName: row.display_name,
    avatarUrl: row.avatar_url ?? null,
    statusText: row.status_text ?? null,
    email: row.email,
  };
}

function toPublicUser(row) {
  return {
    id: row.id,
    username: row.username,
    displayName: row.display_name,
    avatarUrl: row.avatar_url ?? null,
    statusText: row.status_text ?? null,
  };
}

function toChannel(row) {
  return { id: row.id, name: row.name, type: row.type };
}

// `row` holds the message columns, the author's as a_id, a_username, ... and those of the message
// it answers as r_id, r_author_id, r_content, r_sticker_id, r_username, ...; `reactions` are its
// reactions as the API lists them.
function toMessage(row, reactions = []) {
  const message = {
    id: row.id,
    channelId: row.channel_id,
    authorId: row.author_id,
    author: {
      id: row.a_id,
      username: row.a_username,
      displayName: row.a_display_name,
      avatarUrl: row.a_avatar_url ?? null,
      statusText: row.a_status_text ?? null,
    },
    content: row.content,
    stickerId: row.sticker_id ?? null,
    createdAt: row.created_at,
    editedAt: row.edited_at ?? null,
    replyTo: row.r_id ? {
      id: row.r_id,
      authorId: row.r_author_id,
      author: {
        id: row.r_author_id,
        username: row.r_username,
        displayName: row.r_display_name,
        avatarUrl: row.r_avatar_url ?? null,
        statusText: row.r_status_text ?? null,
      },
      content: quoteOf(row.r_content),
      stickerId: row.r_sticker_id ?? null,
    } : null,
    reactions,
  };
  if (row.client_temp_id) message.clientTempId = row.client_temp_id;
  return message;
}

function toAttachment(row) {
  return {
    id: row.id,
    name: row.name,
    type: row.type,
    size: row.size,
    width: row.width ?? null,
    height: row.height ?? null,
  };
}

module.exports = { toUser, toPublicUser, toChannel, toMessage, toAttachment };
